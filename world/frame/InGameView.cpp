/*
 * Presents the game during play through a back buffer view, drawing either the game view or, while
 * the world fast-forwards, a centred waiting text. Initialise comes first: it fetches the
 * renderer, makes and places the view, subscribes to events and binds the zoom settings, and the
 * destructor undoes the last three. The view calls back into Draw only while the visuals are
 * shown. Named events switch the visuals, track the menu and place the view again.
 */
#include "world/frame/InGameView.h"

#include "control/camera/CameraEffectManager.h"
#include "core/app/views/ViewportFractions.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRenderer.h"
#include "core/time/EventDispatcher.h"
#include "ui/hud/OverlayManager.h"
#include "world/seams/MissionProgressTree.h"
#include "render/services/RendererServiceFacade.h"
#include "render/services/ViewTextTarget.h"
#include "core/app/flow/GameFlowFlags.h"
#include "world/MissionTextDisplay.h"
#include "world/WorldServiceIds.h"
#include "world/seams/GameViewDrawing.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/ViewSeams.h"

#include <cstring>

namespace
{
/// Where the waiting text stands: centred across the whole width, half way down (normalised).
constexpr float kWaitingTextX = 0.0f;
constexpr float kWaitingTextY = 0.5f;
constexpr float kWholeWidth = 1.0f;

/// The zoom settings' value for each bound parameter, in the binding order.
const void* ZoomSource(int index)
{
    LevelZoomSettings& zoom = LevelZoomSettings::Get();
    // These are addresses, not values, so the renderer reads the current settings without a new
    // binding. The order must match kZoomParameters, as Initialise pairs the two by index, and the
    // index must lie from 0 to 5.
    const void* const sources[] = {&zoom.m_speedAmount, zoom.m_colour, &zoom.m_amountOverride,
                                   &zoom.m_radius,      &zoom.m_shape,  &zoom.m_speedThreshold};
    return sources[index];
}
} // namespace

InGameView::~InGameView()
{
    // Set only from what Subscribe returned, so a view that was never subscribed does not try to
    // leave the dispatcher.
    if (m_subscribed)
    {
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    if (m_renderer != nullptr)
    {
        // The zoom settings stay, but the renderer must not keep reading them for a view that went.
        for (const int32_t id : kZoomParameters)
            m_renderer->BindParameter(id, nullptr);
        if (m_view != nullptr)
            m_renderer->DestroyView(m_view);
    }
}

void InGameView::Initialise(uint32_t hudWord, bool suspended)
{
    m_frameCount = 0;
    m_menuOpen = false;
    m_hudWord = hudWord;
    m_renderer = GetRendererServiceFacade();
    if (m_renderer != nullptr)
    {
        m_renderer->SetRenderMode(kStartRenderMode);
        // A view left from an earlier Initialise is used again, so a second call does not make
        // another one.
        if (m_view == nullptr)
            m_renderer->CreateBackBufferView(m_view, this);
        PlaceView();
    }
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
    // Must follow the making of the view, because the draw hook is set on it and would be skipped
    // while it is null.
    SetVisualsShown(!suspended);
    if (m_renderer != nullptr)
    {
        for (int i = 0; i < int(std::size(kZoomParameters)); ++i)
            m_renderer->BindParameter(kZoomParameters[i], ZoomSource(i));
    }
    // One update straight away, so the overlays and the listener are set before the first world
    // step reaches this view.
    Update();
}

// The view spans the full width and takes its height from the viewport fractions: a top of 0.1 and
// a height of 0.8 would leave a tenth free above and below.
void InGameView::PlaceView()
{
    if (m_view == nullptr)
        return;
    m_view->SetViewportOrigin(0.0f, GetViewportTopFraction());
    m_view->SetViewportSize(1.0f, GetViewportHeightFraction());
}

namespace
{
/// The HUD's per-step update, with the word the game world handed to the view.
void UpdateHudFrame(uint32_t)
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    // Without overlays the start markers are skipped too, since they only add to the markers that
    // the overlays' update has begun.
    if (overlays == nullptr)
        return;
    overlays->Update();
    // The missions' start markers join the frame's map markers, which the overlays' update began
    // afresh.
    if (MissionProgressTree* tree = MissionProgressTree::Get())
        tree->VisitCurrentChildren();
}
} // namespace

void InGameView::Update()
{
    UpdateHudFrame(m_hudWord);
    GameViewDrawing::UpdateListener();
}

void InGameView::SetVisualsShown(bool shown)
{
    m_visualsShown = shown;
    if (m_view != nullptr)
        m_view->SetDrawHook(shown ? this : nullptr);
    if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        effects->SetDrawEnabled(shown);
    auto* const updater = GetService<ViewportUpdater>(EService_ViewportUpdater);
    auto* const texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay);
    // By now the view and the camera effects have been switched; only the mission texts need both
    // of these services.
    if (updater == nullptr || texts == nullptr)
        return;
    if (shown)
        updater->AddHook(texts);
    else
        updater->RemoveHook(texts);
}

// Names are compared exactly, case included, and an unknown one changes nothing.
void InGameView::OnEvent(const char* name, const char* argument)
{
    if (name == nullptr)
        return;
    if (std::strcmp(name, "suspendvisuals") == 0)
        SetVisualsShown(argument == nullptr || std::strcmp(argument, "false") != 0);
    else if (std::strcmp(name, "ingamemenu_enter") == 0)
        m_menuOpen = true;
    else if (std::strcmp(name, "ingamemenu_leave") == 0)
        m_menuOpen = false;
    else if (std::strcmp(name, "update_viewports") == 0)
        PlaceView();
}

void InGameView::DrawWaitingText(RenderView& view)
{
    auto* const text = GetService<TextRenderer>(EService_TextRenderer);
    const auto* const slots = GetService<TextTableSlots>(EService_TextTableSlots);
    // Missing slots give the same value as a missing table, so the one test below covers both.
    const int32_t table = slots != nullptr ? slots->GetTableHandle(kWaitingTextSlot) : TextTableSlots::kNoTable;
    if (text == nullptr || table == TextTableSlots::kNoTable)
        return;
    TextStyle style;
    style.m_fontSlot = text->CurrentSlot();
    style.m_stringTable = table;
    style.m_x = kWaitingTextX;
    style.m_y = kWaitingTextY;
    style.m_wrapWidth = kWholeWidth;
    style.m_justify = TextStyle::EJustify_Centre;
    ViewTextTarget target(view);
    text->DrawStringIdText(&target, style, kWaitingTextId);
}

void InGameView::Draw(RenderView& view, const RenderViewport& viewport, bool)
{
    // Leaves before the frame count below, so frames spent on the waiting text do not bring the
    // play render mode any nearer.
    if (GameFlowFlags::Get().m_fastForward)
    {
        ++m_waitingFrames;
        DrawWaitingText(view);
        return;
    }
    // The count stops at the limit, so the mode is switched once. With a limit of 3, the third
    // game frame would set it and later ones would skip this block; the frames before the switch
    // are drawn as well.
    if (m_frameCount < kFramesBeforePlayMode)
    {
        ++m_frameCount;
        if (m_frameCount == kFramesBeforePlayMode && m_renderer != nullptr)
            m_renderer->SetRenderMode(kPlayRenderMode);
    }
    ++m_gameViewFrames;
    GameViewDrawing::Draw(view, viewport);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<InGameView>, EWorldService_InGameView);
}};
