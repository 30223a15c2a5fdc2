/*
 * Runs the flat layer over a level's picture: it loads an overlay set, builds the HUD parts from
 * it, updates them and draws them through a viewport hook. Loading comes before starting, because
 * the parts and the flash textures are taken from the loaded set; stopping comes before unloading
 * for the same reason. The show counter governs the overlay set, the edge flashes and the target
 * marker, while the HUD items are drawn without regard to it. Edge flashes pass between update and
 * draw: a pulse arms one, drawing marks it active, and updates then count it down.
 */
#include "ui/hud/OverlayManager.h"

#include "core/app/views/ViewportFractions.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/app/application/DevReport.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/seams/LoadingScreen.h"
#include "ui/hud/HudScreen.h"
#include "render/core/RenderView.h"
#include "ui/hud/OverlayParts.h"
#include "ui/hud/OverlayQuad.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/WorldServiceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Read by the constructor, so a creator registered after the manager is made gives that manager no
// map page.
OverlayMapPageCreator s_mapPageCreator = nullptr;

/// Half a pixel of a 1280 by 720 picture as a fraction of the screen, per pixel of size.
constexpr float kHalfPixelWidth = 0.000390625f;
constexpr float kHalfPixelHeight = 0.00069444446f;
/// Of the view's field of view: beyond this half-angle the target marker is not drawn.
constexpr float kTargetConeFactor = 0.55f;

// A missing loading screen service counts as not shown, so drawing goes on.
bool IsLoadingScreenShown()
{
    const auto* const loading = GetService<LoadingScreen>(EService_LoadingScreenState);
    return loading != nullptr && loading->IsShown();
}
} // namespace

void RegisterOverlayMapPage(OverlayMapPageCreator creator)
{
    s_mapPageCreator = creator;
}

OverlayMapPageCreator GetOverlayMapPageCreator()
{
    return s_mapPageCreator;
}

OverlayManager::OverlayManager()
{
    // The creator receives a manager with no overlays loaded and no HUD parts yet; it must not
    // rely on either.
    if (s_mapPageCreator != nullptr)
        m_mapPage = s_mapPageCreator(*this);
}

void OverlayManager::Release()
{
    // The HUD parts were built over the overlay set, so they go before it is unloaded.
    StopOverlays();
    m_overlays.Unload();
    delete m_mapPage;
}

const char* OverlayManager::CurrentHudName()
{
    return LevelData::Get().GetLevelHudName();
}

bool OverlayManager::LoadOverlays(const char* hudName)
{
    // A level loaded over a started one lets the HUD it made go instead of forgetting it.
    StopOverlays();
    // Shows and hides counted in an earlier level must not carry over into this one.
    m_showCounter = 0;
    char fileName[kFileNameBytes] = {};
    const int written = std::snprintf(fileName, sizeof(fileName), "%s.BIN", hudName != nullptr ? hudName : "");
    // snprintf returns the length it needed, so a result of 128 or more means the name was cut.
    // With ".BIN" added, a HUD name of up to 123 characters fits.
    if (written < 0 || written >= int(sizeof(fileName)))
    {
        TAMSOL_DEV_REPORT("the HUD name \"%.40s...\" makes an overlay file name longer than %u characters; no overlays\n",
                          hudName, kFileNameBytes - 1);
        // Passing null instead of the cut name avoids asking for a different file.
        m_overlays.Load(nullptr);
    }
    else
    {
        m_overlays.Load(fileName);
    }
    // Agrees with the counter of 0: the overlays stay hidden until someone shows them.
    m_visible = false;
    m_hudEnabled = false;
    m_markerValid = false;
    m_mapOverlayActive = false;
    m_loaded = true;
    m_mapPageAllowed = true;
    return true;
}

void OverlayManager::UnloadOverlays()
{
    StopOverlays();
    m_overlays.Unload();
    m_loaded = false;
}

void OverlayManager::SetViewport()
{
    // Left and width are fixed at the full window; the letterbox changes just the top and height.
    m_viewport[0] = 0.0f;
    m_viewport[1] = GetViewportTopFraction();
    m_viewport[2] = 1.0f;
    m_viewport[3] = GetViewportHeightFraction();
    m_designAspect = kDesignAspect;
}

void OverlayManager::StartOverlays()
{
    SetViewport();
    // The flag keeps a repeated start from adding the hook twice. It is set only when the updater
    // was found, so a later start can try again.
    if (!m_hooked)
    {
        if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
        {
            updater->AddHook(this);
            m_hooked = true;
        }
    }
    // Parts left from an earlier start are kept, not rebuilt.
    if (m_hudItems == nullptr)
    {
        m_hudItems = CreateObjectOfType<OverlayHudItems>(EObjectType_HudItemSet);
        if (m_hudItems != nullptr)
            m_hudItems->Build(m_overlays);
    }
    if (m_hudScreen == nullptr)
        CreateHudScreen();
    OverlayItem* const vertical = m_overlays.FindSprite(kVerticalFlashId);
    OverlayItem* const horizontal = m_overlays.FindSprite(kHorizontalFlashId);
    // Holds the bare texture index; DrawEdgeFlash adds the texture base. A missing sprite falls
    // back to index 0.
    m_verticalFlashTexture = vertical != nullptr ? vertical->m_texture : 0;
    m_horizontalFlashTexture = horizontal != nullptr ? horizontal->m_texture : 0;
    // The two flash sprites serve as texture sources: DrawEdgeFlash draws its own quads, so the
    // items themselves are switched off in the set.
    if (vertical != nullptr)
        vertical->m_visible = false;
    if (horizontal != nullptr)
        horizontal->m_visible = false;
    ClearFlashes();
    m_hudEnabled = true;
}

void OverlayManager::StopOverlays()
{
    if (m_hudItems != nullptr)
    {
        // The items release what they hold before the object itself is deleted.
        m_hudItems->Release();
        DeleteObject(m_hudItems);
        m_hudItems = nullptr;
    }
    DestroyHudScreen();
    // The updater must not keep a pointer to this object, as the destructor also comes through
    // here. The flag is cleared even if the updater has already gone.
    if (m_hooked)
    {
        if (auto* updater = GetService<ViewportUpdater>(EService_ViewportUpdater))
            updater->RemoveHook(this);
        m_hooked = false;
    }
    m_hudEnabled = false;
}

void OverlayManager::ResetOverlays()
{
    // The HUD parts are reset in place rather than rebuilt, and the hook stays as it is.
    if (m_hudItems != nullptr)
        m_hudItems->Reset();
    if (m_hudScreen != nullptr)
        m_hudScreen->Reset();
    m_showCounter = 0;
    m_visible = false;
    m_markerValid = false;
    m_hudEnabled = true;
    ClearFlashes();
}

void OverlayManager::UpdateOverlays()
{
    // The frame's map markers start afresh; the HUD items submit the player's two records in their
    // update.
    if (HudScreen* const screen = GetHudScreen())
        screen->ClearElements();
    // The missions' objectives, then the police's officers and vehicles and the vehicles the
    // vehicle AI drives.
    if (HudScreen* const screen = GetHudScreen())
        if (auto* const blips = GetService<BlipManagerService>(EWorldService_BlipManager))
            blips->EmitBlips(*screen);
    if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
        police->SubmitHudMarkers();
    if (auto* const vehicleAi = GetService<VehicleAiManager>(EWorldService_VehicleAiManager))
        vehicleAi->SubmitHudMarkers();
    // Runs after the markers were cleared above, so that the player's records survive into this
    // frame.
    if (m_hudItems != nullptr)
        m_hudItems->Update();
    // Updated last, when the missions, police, vehicle AI and HUD items have all had their turn to
    // submit markers.
    if (m_hudScreen != nullptr)
        m_hudScreen->Update();
    for (EdgeFlash& flash : m_flashes)
    {
        // A flash becomes active when it is first drawn, so one pulsed but not yet drawn keeps its
        // full countdown.
        if (!flash.m_active)
            continue;
        if (flash.m_countdown > 0)
            --flash.m_countdown;
        if (flash.m_countdown <= 0)
            flash.m_active = false;
    }
}

void OverlayManager::ChangeShowCounter(bool show)
{
    // The counter may go below zero: after two hides, one show gives -1 and the overlays stay
    // hidden until two more shows.
    m_showCounter += show ? 1 : -1;
    m_visible = m_showCounter > 0;
}

void OverlayManager::ChangeHudScreenShowCounter(bool show)
{
    // The screen keeps its own visibility, apart from m_showCounter. Without a screen the request
    // is dropped, not remembered.
    if (m_hudScreen != nullptr)
        m_hudScreen->ChangeVisibility(show);
}

bool OverlayManager::IsHudScreenShown() const
{
    return m_hudScreen != nullptr && m_hudScreen->IsVisible();
}

HudItemSet* OverlayManager::ItemSetOfParts()
{
    return m_hudItems != nullptr ? m_hudItems->GetItemSet() : nullptr;
}

HudScreen* OverlayManager::GetHudScreen()
{
    return m_hudScreen != nullptr ? m_hudScreen->GetScreen() : nullptr;
}

bool OverlayManager::CreateHudScreen()
{
    if (m_hudScreen != nullptr)
        return true;
    m_hudScreen = CreateObjectOfType<OverlayHudScreen>(EObjectType_HudScreen);
    if (m_hudScreen == nullptr)
        return false;
    // A failed Init is reported but the screen is kept, and the result is still true; false means
    // that no screen object could be made.
    if (!m_hudScreen->Init(m_overlays))
        TAMSOL_DEV_REPORT("the HUD screen could not be made whole; it draws what exists\n");
    return true;
}

void OverlayManager::DestroyHudScreen()
{
    if (m_hudScreen == nullptr)
        return;
    // Shutdown needs the object alive, so it precedes the deletion; the null pointer then lets
    // CreateHudScreen make a new one.
    m_hudScreen->Shutdown();
    DeleteObject(m_hudScreen);
    m_hudScreen = nullptr;
}

void OverlayManager::ClearFlashes()
{
    for (EdgeFlash& flash : m_flashes)
        flash = EdgeFlash{};
}

void OverlayManager::PulseEdge(int32_t edge)
{
    // Pulses that arrive while the overlays are hidden are lost, not saved for later.
    if (!m_visible || edge < 0 || edge >= kEdgeCount)
        return;
    m_flashes[edge].m_countdown = kFlashFrames;
    // Inactive holds the countdown at 60 until DrawOverlays has drawn the flash once, so it starts
    // at full alpha. A new pulse during a fade restarts it the same way.
    m_flashes[edge].m_active = false;
}

float OverlayManager::FlashAlpha(int32_t countdown)
{
    if (countdown >= kFlashFrames)
        return 1.0f;
    // The factor is 1/60. The alpha drops fast at first and then tails off: countdown 45 gives 1 -
    // sqrt(0.25) = 0.5, and 15 gives about 0.13. The max keeps rounding from putting a negative
    // number under the root.
    return 1.0f - std::sqrt(std::max(0.0f, 1.0f - float(countdown) * 0.016666668f));
}

void OverlayManager::DrawOverlays(RenderView* view)
{
    if (view == nullptr || IsLoadingScreenShown())
        return;
    // Comes before the visibility test, so the show counter does not hide the HUD items; they are
    // told whether the map overlay is active.
    if (m_hudItems != nullptr)
        m_hudItems->Draw(*view, m_mapOverlayActive);
    if (!m_visible)
        return;
    m_overlays.Draw(*view);
    for (int32_t edge = 0; edge < kEdgeCount; ++edge)
    {
        EdgeFlash& flash = m_flashes[edge];
        if (flash.m_countdown == 0)
            continue;
        DrawEdgeFlash(*view, edge, FlashAlpha(flash.m_countdown));
        // Lets the next update start counting this flash down.
        flash.m_active = true;
    }
}

void OverlayManager::DrawEdgeFlash(RenderView& view, int32_t edge, float alpha)
{
    if (!m_visible)
        return;
    // Indexed by EEdge as left, top, width, height: the side strips take a fifth of the width, the
    // top and bottom ones a quarter of the height.
    static constexpr OverlayRect kRects[kEdgeCount] = {
        {0.0f, 0.0f, 0.2f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.25f}, {0.8f, 0.0f, 0.2f, 1.0f}, {0.0f, 0.75f, 1.0f, 0.25f}};
    // Opposite edges share a texture: the right edge swaps left and right, the bottom edge swaps
    // top and bottom.
    static constexpr float kUv[kEdgeCount][4] = {
        {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 0.0f}};
    const uint32_t texture = (edge == EEdge_Left || edge == EEdge_Right) ? m_verticalFlashTexture
                                                                         : m_horizontalFlashTexture;
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    DrawOverlayQuad(view, OverlayItem::kTextureBase + texture, kRects[edge], kUv[edge], colour);
}

void OverlayManager::DrawTargetMarker(RenderView& view, const Vector4& target, const OverlayItem* colourItem,
                                      bool reset)
{
    const OverlayItem* const marker = m_overlays.FindSprite(kTargetMarkerId);
    if (!m_visible || !m_hudEnabled || marker == nullptr)
    {
        m_markerValid = false;
        return;
    }
    const Matrix44& camera = view.GetCameraMatrix();
    // This axis points behind the camera, so a target straight ahead gives a dot product of -1.
    const Vector4& backward = camera.m_rows[2];
    const Vector4& eye = camera.m_rows[3];
    float dx = target.x - eye.x;
    float dy = target.y - eye.y;
    float dz = target.z - eye.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A target exactly at the eye keeps a zero direction instead of dividing by zero.
    if (length > 0.0f)
    {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    const float dot = backward.x * dx + backward.y * dy + backward.z * dz;
    // With a field of view of 1 radian the limit is -cos(0.55), about -0.853. A target 0.6 radians
    // off the axis gives -0.825 and is dropped. The negated test also drops a dot product that is
    // not a number.
    if (!(dot <= -std::cos(kTargetConeFactor * view.GetFieldOfView())))
    {
        m_markerValid = false;
        return;
    }
    const Vector4 projected = view.Project({target.x, target.y, target.z, 1.0f});
    if (reset)
        m_markerValid = false;
    m_markerX = projected.x;
    m_markerY = projected.y;
    m_markerValid = true;
    // DrawItemAt takes the top left corner, so the marker moves back by half its size: 64 pixels
    // of width shift it by 0.025 of the screen.
    DrawItemAt(view, projected.x - marker->m_pixelWidth * kHalfPixelWidth,
               projected.y - marker->m_pixelHeight * kHalfPixelHeight, *marker, colourItem);
}

void OverlayManager::DrawItemAt(RenderView& view, float x, float y, const OverlayItem& item,
                                const OverlayItem* colourItem)
{
    // The colour item lends its colour alone; texture, size and texture rectangle still come from
    // the item.
    const float* const colour = colourItem != nullptr ? colourItem->m_colour : item.m_colour;
    DrawOverlayQuad(view, item.TextureHandle(), {x, y, item.m_width, item.m_height}, item.m_uv, colour);
}

void OverlayManager::BeginMapOverlay()
{
    // Without a HUD screen the page is not opened and both flags keep their values.
    if (m_hudScreen == nullptr)
        return;
    if (m_mapPage != nullptr)
        m_mapPage->Open();
    // Opening allows the page at once; the pause menu can withdraw that through SetMapPageAllowed
    // while the overlay stays active.
    m_mapPageAllowed = true;
    m_mapOverlayActive = true;
}

void OverlayManager::EndMapOverlay()
{
    if (m_hudScreen == nullptr)
        return;
    if (m_mapPage != nullptr)
        m_mapPage->Close();
    // Stops UpdatePauseMap from updating the closed page.
    m_mapPageAllowed = false;
    m_mapOverlayActive = false;
}

void OverlayManager::UpdatePauseMap()
{
    // Asks whether the page is allowed, not whether the map overlay is active.
    if (m_hudScreen != nullptr && m_mapPageAllowed && m_mapPage != nullptr)
        m_mapPage->Update();
}

// Hands the service table a function that makes the manager, not a finished object.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<OverlayManager>, EService_OverlayManager); }};
