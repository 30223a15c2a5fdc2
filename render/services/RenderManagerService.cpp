#include "render/services/RenderManagerService.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/time/PerfTimer.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/Ticker.h"
#include "render/services/RendererServiceFacade.h"

#include <limits>

RenderManagerService::~RenderManagerService()
{
    // The drawing entry leaves its Ticker in the TickEntry destructor.
    while (!m_renderers.IsEmpty())
    {
        RendererService* const renderer = *m_renderers.begin();
        m_renderers.PopFront();
        DestroyRenderer(renderer);
    }
}

void RenderManagerService::Start()
{
    m_primaryRenderer = nullptr;
    if (Ticker* ticker = GetService<Ticker>(EService_Ticker))
    {
        ticker->AddEntry(*this, kStartRate);
        m_currentRate = kStartRate;
    }
    m_minimumRate = kMinimumRate;
    m_maximumRate = kMaximumRate;
    // The first firing measures from here: one starting period, well inside the limits.
    m_lastRenderTime = PerfTimer::GetCounter();
}

RendererService* RenderManagerService::AddRenderer()
{
    RendererService* renderer = nullptr;
    if (m_primaryRenderer == nullptr)
    {
        renderer = StoreCreatedService<RendererService>(EService_RendererService);
        m_primaryRenderer = renderer;
    }
    else
    {
        renderer = CreateObjectOfType<RendererService>(kFurtherRendererType);
    }
    if (renderer == nullptr)
    {
        return nullptr;
    }
    if (m_renderers.PushFront(renderer) == nullptr)
    {
        // Both places are taken: the new renderer cannot be held, so it goes again.
        DestroyRenderer(renderer);
        return nullptr;
    }
    if (!renderer->CreateDevice())
    {
        RemoveRenderer(renderer);
        return nullptr;
    }
    return renderer;
}

void RenderManagerService::RemoveRenderer(RendererService* renderer)
{
    auto* const node = m_renderers.Find(renderer);
    if (renderer == nullptr || node == m_renderers.End())
    {
        return;
    }
    m_renderers.Erase(node);
    DestroyRenderer(renderer);
}

void RenderManagerService::DestroyRenderer(RendererService* renderer)
{
    if (renderer == m_primaryRenderer)
    {
        m_primaryRenderer = nullptr;
        if (GetService<RendererService>(EService_RendererService) == renderer)
        {
            DestroyService<RendererService>(EService_RendererService);
            return;
        }
    }
    DeleteObject(renderer);
}

void RenderManagerService::RenderAll()
{
    for (RendererService* renderer : m_renderers)
    {
        renderer->RenderFrame();
    }
}

float RenderManagerService::RateForFrameTime(float seconds) const
{
    // A frame measured as taking no time asks for an unbounded rate, which the maximum limits.
    float rate = seconds > 0.0f ? 1.0f / seconds + kRateSlack : std::numeric_limits<float>::infinity();
    // Maximum first, then minimum: a minimum set above the maximum wins. The negated test also
    // sends a NaN (a clock without frequency) to the maximum.
    if (!(rate <= m_maximumRate))
    {
        rate = m_maximumRate;
    }
    if (m_minimumRate > rate)
    {
        rate = m_minimumRate;
    }
    return rate;
}

void RenderManagerService::Fire()
{
    RenderAll();
    const int64_t now = PerfTimer::GetCounter();
    const float elapsed = PerfTimer::TicksToSeconds(now - m_lastRenderTime);
    m_lastRenderTime = now;
    m_currentRate = RateForFrameTime(elapsed);
    SetRate(m_currentRate);
}

void RegisterRenderManagerServices()
{
    RegisterService(&CreateOnHeap<RenderManagerService, RenderManager>, EService_RenderManager);
    RegisterService(&CreateOnHeap<RendererServiceFacade, RendererService>, EService_RendererService);
    RegisterObjectType(&CreateOnHeap<RendererServiceFacade, RendererService>, RenderManagerService::kFurtherRendererType);
    RegisterService(&CreateOnHeap<NullService>, NullService::kServiceNumber);
}

static const StaticRegistration s_registration{&RegisterRenderManagerServices};
