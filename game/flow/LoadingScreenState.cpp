/*
 * Draws a loading screen from a viewport hook: a full-screen picture once it is there, a set of
 * pulsing dots and a centred caption. Load starts fetching the picture, Show and Hide add and
 * remove the hook, and Draw advances the dots by the time since the last draw. Each Draw checks
 * for the picture, so showing need not wait for loading. Load also resets the dots' phase and the
 * caption, even one chosen by an earlier Show.
 */
#include "game/flow/LoadingScreenState.h"

#include "core/app/views/RendererService.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRenderer.h"
#include "game/flow/FlowServices.h"
#include "game/flow/MainFrontendState.h"
#include "render/services/ViewTextTarget.h"
#include "world/resident/ResidentArchiveLoader.h"
#include "world/resident/TextTableSlots.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kGenericTextSlot = 0;
/// The caption's place: centred under the spinner.
constexpr float kCaptionY = 0.92f;

void WhiteQuad(TextQuad& quad, float x, float y, float width, float height)
{
    quad = TextQuad{};
    quad.m_red = quad.m_green = quad.m_blue = quad.m_alpha = 1.0f;
    quad.m_x = x;
    quad.m_y = y;
    quad.m_width = width;
    quad.m_height = height;
    quad.m_u1 = 1.0f;
    quad.m_v1 = 1.0f;
}
} // namespace

LoadingScreenState::LoadingScreenState()
{
    m_background.m_count = 1;
    m_background.m_quads = m_background.m_vertices;
    m_background.m_textureId = kTextureGroup << 16;
    WhiteQuad(m_background.m_vertices[0], 0.0f, 0.0f, 1.0f, 1.0f);
    // Set after WhiteQuad, which resets the whole quad to white.
    m_background.m_vertices[0].m_red = kBackgroundTint[0];
    m_background.m_vertices[0].m_green = kBackgroundTint[1];
    m_background.m_vertices[0].m_blue = kBackgroundTint[2];
    m_spinner.m_count = kDots;
    m_spinner.m_quads = m_spinner.m_vertices;
    m_spinner.m_textureId = kTextureGroup << 16;
    StepSpinner(0);
}

LoadingScreenState::~LoadingScreenState()
{
    // The hook goes first, so the viewports are not left with a pointer to a destroyed state.
    Hide();
    RequestRenderMode(ERenderMode_ImmediateUnload);
    m_picture.reset();
}

void LoadingScreenState::Show(bool alternativeCaption)
{
    // A second Show while visible changes nothing, not even the caption, and the hook is not added
    // twice.
    if (m_shown)
        return;
    m_shown = true;
    m_captionId = alternativeCaption ? kAlternativeCaption : kCaption;
    if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
        viewports->AddHook(this);
    // Restarts the clock so the hidden time does not count towards the first spinner step.
    m_lastDrawMs = FrontEndTickMs();
}

void LoadingScreenState::Hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
        viewports->RemoveHook(this);
}

void LoadingScreenState::Load(const char* fileName)
{
    m_picture = std::make_unique<ResidentArchiveLoader>(fileName, kTextureGroup);
    m_phase = 0.0f;
    m_captionId = kCaption;
    // Passing the last time makes the step zero, which just lays the dots out for the phase set
    // above.
    StepSpinner(m_lastDrawMs);
}

bool LoadingScreenState::IsPictureLoaded() const
{
    return m_picture != nullptr && m_picture->HasLoader() && m_picture->IsLoaded();
}

void LoadingScreenState::StepSpinner(uint32_t nowMs)
{
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The
    // cap keeps a long stall from throwing the phase far ahead.
    const float dt = std::min(float(nowMs - m_lastDrawMs) * 0.001f * kUnitsPerSecond, kMaxPhaseAdvance);
    m_lastDrawMs = nowMs;
    m_phase += dt;
    // A full period is twice kPhaseWrap, so a phase passing the upper end re-enters at the lower
    // one.
    if (m_phase >= kPhaseWrap)
        m_phase -= 2.0f * kPhaseWrap;
    float q = -m_phase;
    for (int i = 0; i < kDots; ++i)
    {
        // A dot is largest, kDotSize, at q = 0 and shrinks evenly to either side; each next dot is
        // kPhaseStep further on, so the swelling travels through them.
        const float size = kDotSize - std::fabs(q);
        const auto& centre = kDotCentres[size_t(i)];
        WhiteQuad(m_spinner.m_vertices[i], (centre[0] - size / 2.0f) / kVirtualWidth,
                  (centre[1] - size / 2.0f) / kVirtualHeight, size / kVirtualWidth, size / kVirtualHeight);
        q += kPhaseStep;
        if (q >= kPhaseWrap)
            q -= 2.0f * kPhaseWrap;
    }
}

void LoadingScreenState::Draw(RenderView* view)
{
    if (!m_shown || view == nullptr)
        return;
    StepSpinner(FrontEndTickMs());
    ViewTextTarget target(*view);
    // Without its picture the screen still shows the spinner and the caption.
    if (IsPictureLoaded())
        target.DrawTextQuads(m_background);
    target.DrawTextQuads(m_spinner);
    TextRenderer* const text = GetService<TextRenderer>(EService_TextRenderer);
    const TextTableSlots* const slots = GetService<TextTableSlots>(EService_TextTableSlots);
    if (text == nullptr || slots == nullptr)
        return;
    TextStyle style;
    style.m_fontSlot = text->CurrentSlot();
    style.m_x = 0.0f;
    style.m_y = kCaptionY;
    style.m_wrapWidth = 1.0f;
    style.m_justify = TextStyle::EJustify_Centre;
    (void)text->DrawWideText(&target, style, slots->GetText(kGenericTextSlot, m_captionId));
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<LoadingScreenState, LoadingScreen>, EService_LoadingScreenState); }};
