#pragma once

// The HUD screen's two views in a run of the game, in place of the HUD that is still to come: the
// overlay manager's start makes a screen view over the game's picture and an off-screen view into
// the map's 256 x 256 render target before the game's own view is made, which is then the third
// main view, the one the renderer post-processes (its screen effects and the sun's occlusion
// query). They draw nothing. Register CreateHudScreenViewsStandIn for the overlay manager.

#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/GraphicsFormats.h"
#include "render/core/RenderView.h"
#include "render/core/RendererTextureObject.h"
#include "render/services/RendererServiceFacade.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstdint>

class HudScreenViewsStandIn final : public OverlayManager
{
public:
    static constexpr uint32_t kMapTargetEdge = 256;   ///< pixels
    /// The keys of the map target's colour and depth textures, in a texture group no data uses.
    static constexpr uint32_t kMapColourKey = 0x48550000u;
    static constexpr uint32_t kMapDepthKey = 0x48550001u;

    ~HudScreenViewsStandIn() override { Stop(); }
    void ChangeVisibility(bool /*visible*/) override {}
    void ChangeHudScreenVisibility(bool /*visible*/) override {}
    HudItemSet* GetHudItemSet() override { return nullptr; }
    void Start() override
    {
        m_renderer = GetRendererServiceFacade();
        if (m_renderer == nullptr || m_screen != nullptr)
            return;
        m_renderer->CreateBackBufferView(m_screen, nullptr);
        const TextureObjectDescriptor map{kMapTargetEdge, kMapTargetEdge, 0, uint8_t(EFormat_A8R8G8B8), kMapColourKey,
                                          kMapDepthKey};
        m_renderer->CreateTextureObject(m_mapTarget, map);
        m_renderer->CreateView(m_map, nullptr, &m_mapTarget);
    }
    void Stop() override
    {
        if (m_renderer == nullptr)
            return;
        m_renderer->DestroyView(m_map);
        m_renderer->DestroyView(m_screen);
        m_renderer->DestroyTextureObject(m_mapTarget);
        m_renderer = nullptr;
    }
    RenderView* GetScreenView() const { return m_screen; }
    RenderView* GetMapView() const { return m_map; }

private:
    RendererServiceFacade* m_renderer = nullptr;
    TextureObject* m_mapTarget = nullptr;
    RenderView* m_screen = nullptr;
    RenderView* m_map = nullptr;
};

inline void RegisterHudScreenViewsStandIn()
{
    RegisterService(&CreateOnHeap<HudScreenViewsStandIn, OverlayManager>, EService_OverlayManager);
}
