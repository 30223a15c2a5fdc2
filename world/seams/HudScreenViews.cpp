/*
 * Makes the HUD's screen view and map view through the renderer facade and gives them back. A
 * non-null m_screen makes a repeated Init do nothing, and a null m_renderer does the same for
 * Shutdown, so the destructor may follow an explicit Shutdown.
 */
#include "world/seams/HudScreenViews.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "platform/GraphicsFormats.h"
#include "render/core/RenderView.h"
#include "render/core/RendererTextureObject.h"
#include "render/services/RendererServiceFacade.h"

HudScreenViews::~HudScreenViews()
{
    Shutdown();
}

bool HudScreenViews::Init(OverlaySet& /*overlays*/)
{
    if (m_screen != nullptr)
        return true;
    m_renderer = GetRendererServiceFacade();
    if (m_renderer == nullptr)
        return false;
    m_renderer->CreateBackBufferView(m_screen, nullptr);
    const TextureObjectDescriptor map{kMapTargetEdge, kMapTargetEdge, 0, uint8_t(EFormat_A8R8G8B8), kMapColourKey,
                                      kMapDepthKey};
    // The target is made before the view that draws into it.
    m_renderer->CreateTextureObject(m_mapTarget, map);
    m_renderer->CreateView(m_map, nullptr, &m_mapTarget);
    return m_screen != nullptr && m_map != nullptr;
}

void HudScreenViews::Shutdown()
{
    if (m_renderer == nullptr)
        return;
    // The map's view goes before the target it draws into.
    m_renderer->DestroyView(m_map);
    m_renderer->DestroyView(m_screen);
    m_renderer->DestroyTextureObject(m_mapTarget);
    m_renderer = nullptr;
}

static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<HudScreenViews, OverlayHudScreen>, EObjectType_HudScreen); }};
