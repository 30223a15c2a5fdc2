/*
 * Queues mission texts and draws the front one over a panel. Register subscribes to the event
 * dispatcher and hooks into the viewport updater; Draw then asks PrepareFrame for the front
 * entry's alphas and text source, measures the text, and draws panel and text. PrepareFrame also
 * steps the death fade, so a second call in the same frame would make the fade run faster. Times
 * come from the world tick count, so a text ages only as the world steps.
 */
#include "world/MissionTextDisplay.h"

#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRenderer.h"
#include "core/time/EventDispatcher.h"
#include "render/services/ViewTextTarget.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/seams/ViewSeams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kStepSeconds = 1.0f / 120.0f;
/// The timed fade-out's factors on the remaining seconds, for the text and the panel.
constexpr float kTextFadeOutFactor = 2.0f;
// With 0.5 s left the text factor is 2.0 x 0.5 = 1 and the panel's is 0.8 x 0.5 = 0.4; both reach
// 0 together.
constexpr float kPanelFadeOutFactor = 0.8f;

// Without a world or a character the answer is false, which keeps the texts at full fade.
bool IsPlayerDead()
{
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    return character != nullptr && character->IsDead();
}

} // namespace

float MissionTextDisplay::Now()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? float(clock->m_worldTickCount) * kStepSeconds : 0.0f;
}

// Each service is left only if it was joined, and is looked up again because it may no longer be
// registered.
MissionTextDisplay::~MissionTextDisplay()
{
    if (m_subscribed)
    {
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    if (m_registered)
    {
        if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
            updater->RemoveHook(this);
    }
    Clear();
}

void MissionTextDisplay::Register()
{
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher); events != nullptr && !m_subscribed)
        m_subscribed = events->Subscribe(this);
    // The fade stays at 0 only until the first prepared frame with a living player, which sets it
    // to 1.
    m_fade = 0.0f;
    if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
    {
        updater->AddHook(this);
        m_registered = true;
    }
}

void MissionTextDisplay::Add(const TextRef& text, float duration, bool timed)
{
    // A full queue shifts down one place to drop its front: A B C D E plus F becomes B C D E F.
    if (m_count == kCapacity)
    {
        std::copy(m_entries + 1, m_entries + m_count, m_entries);
        --m_count;
    }
    MissionTextEntry& entry = m_entries[m_count++];
    entry.m_active = true;
    entry.m_duration = duration;
    // Time runs from queueing, not from reaching the front: a timed 3 s text that waits 2 s behind
    // another has 1 s left to show.
    entry.m_startTime = Now();
    entry.m_text = text;
    entry.m_timed = timed;
}

void MissionTextDisplay::Remove(const TextRef& text)
{
    // The remaining entries keep their order, so the oldest of them becomes the front one.
    MissionTextEntry* const end = std::remove_if(m_entries, m_entries + m_count,
                                                 [&text](const MissionTextEntry& entry) { return entry.m_text == text; });
    m_count = int32_t(end - m_entries);
}

void MissionTextDisplay::OnEvent(const char* name, const char*)
{
    if (name == nullptr)
        return;
    for (const char* emptying : {"complete", "fail", "restart", "missionend"})
    {
        if (std::strcmp(name, emptying) == 0)
        {
            Clear();
            return;
        }
    }
}

bool MissionTextDisplay::PrepareFrame(MissionTextFrame& frame)
{
    if (m_count == 0)
        return false;
    // A living player restores the full fade at once; a dead one loses 1/30 per prepared frame, so
    // the text is gone after about 30. The fade does not move while the queue is empty.
    m_fade = IsPlayerDead() ? std::max(0.0f, m_fade - kFadeStep) : 1.0f;
    const MissionTextEntry& entry = m_entries[0];
    frame = MissionTextFrame{};
    frame.m_textAlpha = m_fade * MissionTextAlphaFactor();
    frame.m_panelAlpha = frame.m_textAlpha * HudPanelColour::Get().m_rgba[3];
    if (entry.m_timed)
    {
        // Clamped at 0 so that an expired entry stays invisible; the absolute values below would
        // otherwise make it reappear. A 4 s text started at 10 has 0.25 s left at 13.75, giving a
        // text factor of 0.5.
        const float remaining = std::max(0.0f, entry.m_duration - (Now() - entry.m_startTime));
        if (remaining < kFadeOutSeconds)
        {
            frame.m_textAlpha *= std::fabs(kTextFadeOutFactor * remaining);
            // Here the panel alpha is replaced, not scaled: the panel colour's own alpha no longer
            // counts, and a fully transparent text hides the panel too.
            frame.m_panelAlpha = frame.m_textAlpha > 0.0f ? m_fade * std::fabs(kPanelFadeOutFactor * remaining) : 0.0f;
        }
    }

    const auto* const tables = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    const int32_t table = tables != nullptr ? tables->FindTable(entry.m_text.GetTableKey()) : TextTableChunkManager::kNoTable;
    // A table text needs both a loaded table and a valid id. Otherwise the plain string is tried,
    // then the plain text, then a fixed fallback, so "%s" has an argument in each case.
    if (table != TextTableChunkManager::kNoTable && entry.m_text.GetTextId() >= 0)
    {
        frame.m_format = "%t";
        frame.m_table = table;
        frame.m_stringId = entry.m_text.GetTextId();
    }
    else
    {
        frame.m_format = "%s";
        if (const char* plain = entry.m_text.GetPlainString())
            frame.m_argument = plain;
        else if (entry.m_text.GetPlainText() != nullptr)
            frame.m_argument = entry.m_text.GetPlainText();
        else
            frame.m_argument = kNoStringText;
    }
    return true;
}

void DrawFlatQuad(RenderView& view, float x, float y, float width, float height, const float* rgba)
{
    ViewTextTarget target(view);
    DrawFlatTextQuad(target, x, y, width, height, rgba);
}

void MissionTextDisplay::Draw(RenderView* view)
{
    MissionTextFrame frame;
    // PrepareFrame comes first in the test so that the fade advances even when there is no view.
    if (!PrepareFrame(frame) || view == nullptr)
        return;
    auto* const text = GetService<TextRenderer>(EService_TextRenderer);
    if (text == nullptr)
        return;
    TextStyle style;
    style.m_fontSlot = text->CurrentSlot();
    style.m_x = kTextX;
    style.m_y = kTextY;
    style.m_scaleX = kTextScale;
    style.m_scaleY = kTextScale;
    style.m_wrapWidth = kBoxWidth;
    style.m_justify = TextStyle::EJustify_Centre;
    style.m_alpha = frame.m_textAlpha;
    const TextFormatArg argument = frame.m_argument != nullptr ? TextFormatArg(frame.m_argument) : TextFormatArg(0);
    TextExtent extent;
    if (frame.m_table >= 0)
    {
        style.m_stringTable = frame.m_table;
        // Measuring comes before any drawing because the panel's height depends on how the text
        // wraps.
        extent = text->MeasureStringIdText(true, style, uint32_t(frame.m_stringId));
    }
    else
    {
        extent = text->MeasureText(true, style, frame.m_format, {&argument, 1});
    }
    const float* const panel = HudPanelColour::Get().m_rgba;
    const float colour[4] = {panel[0], panel[1], panel[2], frame.m_panelAlpha};
    // The panel goes down before the text so that the text lies on top. A text 0.1 high gets a
    // panel 0.15 high, starting 1/60 above the text.
    DrawFlatQuad(*view, kTextX, kTextY - kPanelRaise, kBoxWidth, extent.m_height + kPanelExtraHeight, colour);
    ViewTextTarget target(*view);
    if (frame.m_table >= 0)
        text->DrawStringIdText(&target, style, uint32_t(frame.m_stringId));
    else
        text->DrawText(&target, style, frame.m_format, {&argument, 1});
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<MissionTextDisplay>, EWorldService_MissionTextDisplay);
}};
