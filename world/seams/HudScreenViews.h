#pragma once

// The HUD screen at its least until the map lands: the screen view over the game's picture and the
// off-screen view into the map's 256 x 256 render target, made when the overlay manager makes its
// HUD screen. Both are made before the game's own view, which is then the third main view, the one
// the renderer post-processes (its screen effects and the sun's occlusion query). They draw nothing.

#include "ui/hud/OverlayParts.h"

#include <cstdint>

class RenderView;
class RendererServiceFacade;
struct TextureObject;

class HudScreenViews final : public OverlayHudScreen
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

    /// Makes the two views once; a second init keeps them.
    bool Init(OverlaySet& overlays) override;
    /// Lets both views and the map's target go.
    void Shutdown() override;
    void Reset() override {}
    void Update() override {}
    void ChangeVisibility(bool show) override { m_showCounter += show ? 1 : -1; }
    bool IsVisible() const override { return m_showCounter > 0; }
    HudScreen* GetScreen() override { return nullptr; }

    RenderView* GetScreenView() const { return m_screen; }
    RenderView* GetMapView() const { return m_map; }

private:
    RendererServiceFacade* m_renderer = nullptr;
    TextureObject* m_mapTarget = nullptr;
    RenderView* m_screen = nullptr;
    RenderView* m_map = nullptr;
    int32_t m_showCounter = 0;
};
