#pragma once

#include "core/app/views/ViewportUpdaterRenderer.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "ui/hud/OverlaySet.h"

#include <cstdint>

class HudItemSet;
class HudScreen;
class OverlayHudItems;
class OverlayHudScreen;
class OverlayMapPage;

/// Everything drawn flat over the 3-D picture while a level is played (service 129): the level's
/// overlay set, the HUD items and the HUD screen built over it, the four screen-edge hit flashes,
/// the target and pursuit markers and the pause menu's map page. Made once by the game flow; loads
/// one overlay file per level; draws as a hook of the viewport updater's HUD view. The overlays
/// are drawn while the show counter is positive. Main thread only.
class OverlayManager : public ViewDrawHook
{
public:
    static constexpr int32_t kEdgeCount = 4;
    /// Frames an edge flash lasts.
    static constexpr int32_t kFlashFrames = 60;
    static constexpr int32_t kVerticalFlashId = 60;
    static constexpr int32_t kHorizontalFlashId = 61;
    static constexpr int32_t kTargetMarkerId = 62;
    /// Characters of the file name buffer, its terminating zero included.
    static constexpr uint32_t kFileNameBytes = 128;
    static constexpr float kDesignAspect = 16.0f / 9.0f;

    enum EEdge : int32_t
    {
        EEdge_Left = 0,
        EEdge_Top = 1,
        EEdge_Right = 2,
        EEdge_Bottom = 3,
    };

    struct EdgeFlash
    {
        bool m_active = false;
        int32_t m_countdown = 0;
    };

    /// Makes the map page when its creator is registered.
    OverlayManager();
    /// Stops, unloads, and destroys the map page.
    ~OverlayManager() override { Release(); }
    OverlayManager(const OverlayManager&) = delete;
    OverlayManager& operator=(const OverlayManager&) = delete;

    // The game flow's operations. The virtual ones are defined here, in the class, so that the
    // libraries below the HUD that call them through the service table need nothing of its own.
    /// Loads "<HUD name>.BIN" of the current level; always true.
    virtual bool LoadLevelOverlays() { return LoadOverlays(CurrentHudName()); }
    /// As LoadLevelOverlays with the HUD name given; a name whose file name does not fit is
    /// refused with a line (the set stays empty). Always true.
    bool LoadOverlays(const char* hudName);
    virtual void Unload() { UnloadOverlays(); }
    virtual void Start() { StartOverlays(); }
    virtual void Stop() { StopOverlays(); }
    virtual void Reset() { ResetOverlays(); }
    /// Once per drawn frame, after the frame's map elements were submitted.
    virtual void Update() { UpdateOverlays(); }
    /// true adds one to the show counter, false takes one away.
    virtual void ChangeVisibility(bool show) { ChangeShowCounter(show); }
    virtual void ChangeHudScreenVisibility(bool show) { ChangeHudScreenShowCounter(show); }
    virtual bool IsHudScreenVisible() const { return IsHudScreenShown(); }
    /// The HUD's weapon panel is drawn (cleared while a fixed gun takes the player's weapons).
    virtual void SetWeaponDisplayShown(bool shown) { m_weaponDisplayShown = shown; }
    virtual bool IsWeaponDisplayShown() const { return m_weaponDisplayShown; }
    /// The HUD items, or null outside a start and a stop.
    virtual HudItemSet* GetHudItemSet() { return ItemSetOfParts(); }
    HudScreen* GetHudScreen();
    OverlayHudScreen* GetHudScreenPart() { return m_hudScreen; }
    OverlayHudItems* GetHudItemsPart() { return m_hudItems; }

    /// Restarts the flash of an edge (EEdge) while the overlays are visible.
    virtual void PulseTimedEntry(int32_t edge) { PulseEdge(edge); }
    /// Draws item 62 over a world point in front of the camera; the colour item's colour, when
    /// given, replaces the item's; reset forgets the last position.
    void DrawTargetMarker(RenderView& view, const Vector4& target, const OverlayItem* colourItem, bool reset);
    /// One quad of the item at (x, y), with the colour item's colour when given.
    void DrawItemAt(RenderView& view, float x, float y, const OverlayItem& item, const OverlayItem* colourItem);

    // The pause menu's map page.
    void BeginMapOverlay();
    void EndMapOverlay();
    void UpdatePauseMap();
    /// The pause menu's word on whether its current screen is the map screen.
    void SetMapPageAllowed(bool allowed) { m_mapPageAllowed = allowed; }

    bool CreateHudScreen();
    void DestroyHudScreen();

    /// The draw hook.
    void Draw(RenderView* view) override { DrawOverlays(view); }

    OverlaySet& GetOverlaySet() { return m_overlays; }
    const OverlaySet& GetOverlaySet() const { return m_overlays; }
    OverlayMapPage* GetMapPage() { return m_mapPage; }
    int32_t GetShowCounter() const { return m_showCounter; }
    bool IsVisible() const { return m_visible; }
    bool IsLoaded() const { return m_loaded; }
    bool IsHudEnabled() const { return m_hudEnabled; }
    bool IsMapPageAllowed() const { return m_mapPageAllowed; }
    bool IsMapOverlayActive() const { return m_mapOverlayActive; }
    const EdgeFlash& GetEdgeFlash(int32_t edge) const { return m_flashes[edge & 3]; }
    /// The alpha a flash with the countdown draws with.
    static float FlashAlpha(int32_t countdown);
    bool HasTargetPosition() const { return m_markerValid; }
    float GetTargetX() const { return m_markerX; }
    float GetTargetY() const { return m_markerY; }
    /// The HUD viewport: left, top, width, height as fractions of the window.
    const float* GetViewport() const { return m_viewport; }

    // What the virtual operations do.
    static const char* CurrentHudName();
    void UnloadOverlays();
    void StartOverlays();
    void StopOverlays();
    void ResetOverlays();
    void UpdateOverlays();
    void ChangeShowCounter(bool show);
    void ChangeHudScreenShowCounter(bool show);
    bool IsHudScreenShown() const;
    HudItemSet* ItemSetOfParts();
    void PulseEdge(int32_t edge);
    void DrawOverlays(RenderView* view);

private:
    void Release();
    void SetViewport();
    void DrawEdgeFlash(RenderView& view, int32_t edge, float alpha);
    void ClearFlashes();

    OverlayMapPage* m_mapPage = nullptr;
    OverlaySet m_overlays;
    OverlayHudItems* m_hudItems = nullptr;
    OverlayHudScreen* m_hudScreen = nullptr;
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_designAspect = kDesignAspect;
    EdgeFlash m_flashes[kEdgeCount];
    uint32_t m_verticalFlashTexture = 0;
    uint32_t m_horizontalFlashTexture = 0;
    float m_markerX = 0.0f;
    float m_markerY = 0.0f;
    bool m_markerValid = false;
    int32_t m_showCounter = 0;
    bool m_loaded = false;
    bool m_visible = false;
    bool m_hudEnabled = false;
    bool m_mapPageAllowed = false;
    bool m_weaponDisplayShown = true;
    bool m_mapOverlayActive = false;
    bool m_hooked = false;
};

TAMSOL_SERVICE_TYPE(EService_OverlayManager, OverlayManager);
