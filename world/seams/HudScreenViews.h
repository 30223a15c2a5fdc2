#pragma once

// The overlay manager at its least until the HUD lands: what its start makes of the HUD screen, the
// screen view over the game's picture and the off-screen view into the map's 256 x 256 render
// target. Both are made before the game's own view, which is then the third main view, the one the
// renderer post-processes (its screen effects and the sun's occlusion query). They draw nothing yet;
// the overlays, the HUD items and the map come with the overlay manager itself.

#include "world/levels/LevelServiceSeams.h"

#include <cstdint>

class RenderView;
class RendererServiceFacade;
struct TextureObject;

class HudScreenViews final : public OverlayManager
{
public:
    static constexpr uint32_t kMapTargetEdge = 256;   ///< pixels
    /// The keys of the map target's colour and depth textures, in a texture group no data uses.
    static constexpr uint32_t kMapColourKey = 0x48550000u;
    static constexpr uint32_t kMapDepthKey = 0x48550001u;

    HudScreenViews() = default;
    HudScreenViews(const HudScreenViews&) = delete;
    HudScreenViews& operator=(const HudScreenViews&) = delete;
    ~HudScreenViews() override;

    void ChangeVisibility(bool /*visible*/) override {}
    void ChangeHudScreenVisibility(bool /*visible*/) override {}
    HudItemSet* GetHudItemSet() override { return nullptr; }
    /// Makes the two views once; a second start keeps them.
    void Start() override;
    /// Lets both views and the map's target go.
    void Stop() override;

    RenderView* GetScreenView() const { return m_screen; }
    RenderView* GetMapView() const { return m_map; }

private:
    RendererServiceFacade* m_renderer = nullptr;
    TextureObject* m_mapTarget = nullptr;
    RenderView* m_screen = nullptr;
    RenderView* m_map = nullptr;
};
