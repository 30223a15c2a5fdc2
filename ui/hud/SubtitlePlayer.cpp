/*
 * Plays one subtitle stream against a clock of counted steps. Loading files or attaching blocks
 * hands the data to the stream, and a start call or an event sets the playing flag. From then on
 * CountStep advances the clock, ReadClock converts it to frames and DrawSubtitles draws into a
 * view. Counting and drawing both need the loaded, playing and enabled flags together, and
 * StopPlaying clears the first two.
 */
#include "ui/hud/SubtitlePlayer.h"

#include "core/app/views/ViewportUpdater.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "render/services/ViewTextTarget.h"
#include "sound/video/SubtitleStream.h"

#include <cstdio>
#include <strings.h>

namespace
{
/// Formats the name into the buffer; false (with a line naming it) when it does not fit.
bool FormatName(char (&buffer)[SubtitlePlayer::kNameBytes], const char* format, const char* name)
{
    // snprintf returns the length the whole name needs without its terminator, so a result equal
    // to the buffer size already means a cut name.
    const int length = std::snprintf(buffer, sizeof buffer, format, name);
    if (length >= 0 && size_t(length) < sizeof buffer)
        return true;
    ReportDataFile(name, "", "subtitle name too long for its file name");
    return false;
}
} // namespace

SubtitlePlayer::SubtitlePlayer()
    : m_stream(CreateObjectOfType<SubtitleStream>(EObjectType_SubtitleStream))
{
    // Each registration is remembered, so that Release undoes only those that were made; either
    // service may be absent.
    if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
    {
        updater->AddHook(this);
        m_hooked = true;
    }
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_listening = events->Subscribe(this);
}

// The services are looked up again rather than kept, so one that has gone by now is skipped. The
// stream is deleted last, after the hook and the subscription that lead to this object are
// removed.
void SubtitlePlayer::Release()
{
    if (m_hooked)
    {
        if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
            updater->RemoveHook(this);
    }
    if (m_listening)
    {
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    DeleteObject(m_stream);
}

bool SubtitlePlayer::LoadFiles(const char* name)
{
    Stop();
    char subtitles[kNameBytes];
    char texts[kNameBytes];
    if (m_stream == nullptr || name == nullptr || !FormatName(subtitles, "%s.SBN", name) ||
        !FormatName(texts, "LANG:%s.TXT", name))
        return false;
    // The player passes itself along with the names, and a failed load leaves m_loaded false,
    // which keeps StartPlaying without effect.
    m_loaded = m_stream->Load(this, subtitles, texts);
    return m_loaded;
}

bool SubtitlePlayer::AttachBlocks(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes)
{
    Stop();
    if (m_stream == nullptr)
        return false;
    m_loaded = m_stream->Attach(this, subtitles, subtitleBytes, text, textBytes);
    return m_loaded;
}

void SubtitlePlayer::StartPlaying()
{
    if (m_loaded && !m_playing && m_enabled)
        m_playing = true;
}

// Stopping also unloads, so the same subtitles must be loaded or attached again before they can
// restart. The step count returns to 0 so that the next stream begins at frame 0.
void SubtitlePlayer::StopPlaying()
{
    ++m_stops;
    m_playing = false;
    m_loaded = false;
    m_steps = 0;
    if (m_stream != nullptr)
        m_stream->Unload();
}

void SubtitlePlayer::CountStep()
{
    if (!m_loaded || !m_playing || !m_enabled || m_stream == nullptr)
        return;
    // The option is read at every step, so a change takes effect during play; without an option
    // object the subtitles are shown.
    m_stream->SetShowAll(m_option == nullptr || m_option->AreSubtitlesOn());
    // Subtitles over play stand on a box of their own, readable over any picture.
    m_stream->SetDrawBox(true);
    ++m_steps;
}

// The division rounds down, so 100 steps give frame 20. The product is formed in 64 bits because
// five times a large step count could overflow 32.
bool SubtitlePlayer::ReadClock(uint32_t& frame)
{
    if (m_stream == nullptr)
        return false;
    // 25 frames for every 120 steps, counted exactly: the factor as a float drops a frame now and
    // then (240 steps would read 49).
    frame = uint32_t(uint64_t(m_steps) * 5u / 24u);
    return true;
}

// Names match in any letter case. "start_subs" sets the flag even with nothing loaded, whereas
// "music_started" counts only once subtitles are loaded.
void SubtitlePlayer::TakeEvent(const char* name, const char* /*argument*/)
{
    if (strcasecmp(name, "start_subs") == 0)
        m_playing = true;
    else if (strcasecmp(name, "music_started") == 0 && m_loaded)
        m_playing = true;
}

void SubtitlePlayer::DrawSubtitles(RenderView* view)
{
    if (!m_loaded || !m_playing || !m_enabled || m_stream == nullptr || view == nullptr)
        return;
    ViewTextTarget target(*view);
    m_stream->Draw(target);
}

int SubtitlePlayer::GetTextTable() const
{
    // -1 stands for no text table, whether nothing is loaded or there is no stream.
    return m_loaded && m_stream != nullptr ? m_stream->GetTextTable() : -1;
}

// Runs during static initialisation and registers the function that creates the player, not a
// player itself.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SubtitlePlayer>, EService_SubtitlePlayer);
}};
