/*
 * Manages a single renderer held in the service table and renders it whenever the ticker entry
 * fires. Start has to come before AddRenderer, because it resets the held pointer. Until a
 * renderer is added, each firing does nothing.
 */
#include "core/RenderManagerStandIn.h"

#include "core/ServiceIds.h"
#include "core/ServiceRegistry.h"
#include "core/StaticRegistration.h"
#include "core/Ticker.h"

StandInRenderManager::~StandInRenderManager()
{
    if (m_primaryRenderer != nullptr)
    {
        RemoveRenderer(m_primaryRenderer);
    }
}

void StandInRenderManager::Start()
{
    m_primaryRenderer = nullptr;
    if (Ticker* ticker = GetService<Ticker>(EService_Ticker))
    {
        ticker->AddEntry(*this, kStartRate);
    }
    m_minimumRate = kMinimumRate;
    m_maximumRate = kMaximumRate;
}

// Answers null while a renderer is already held, as well as on failure. A renderer whose device
// cannot be created is destroyed again, so a later call can start afresh.
RendererService* StandInRenderManager::AddRenderer()
{
    if (m_primaryRenderer != nullptr)
    {
        return nullptr;
    }
    m_primaryRenderer = StoreCreatedService<RendererService>(EService_RendererService);
    if (m_primaryRenderer == nullptr)
    {
        return nullptr;
    }
    if (!m_primaryRenderer->CreateDevice())
    {
        RemoveRenderer(m_primaryRenderer);
        return nullptr;
    }
    return m_primaryRenderer;
}

void StandInRenderManager::RemoveRenderer(RendererService* renderer)
{
    if (renderer == nullptr || renderer != m_primaryRenderer)
    {
        return;
    }
    // Cleared before the service is destroyed, so RenderAll cannot reach a renderer that is being
    // torn down.
    m_primaryRenderer = nullptr;
    DestroyService<RendererService>(EService_RendererService);
}

void StandInRenderManager::RenderAll()
{
    if (m_primaryRenderer != nullptr)
    {
        m_primaryRenderer->RenderFrame();
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<StandInRenderManager, RenderManager>, EService_RenderManager);
    RegisterService(&CreateOnHeap<StandInRendererService, RendererService>, EService_RendererService);
}};
