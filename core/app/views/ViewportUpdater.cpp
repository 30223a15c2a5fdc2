/*
 * Makes one screen view through the renderer, keeps it placed for the display aspect and passes
 * its draw calls on to a list of hooks. The constructor places the view once, and OnEvent repeats
 * that when the options change. The fraction functions ask the platform on each call, so a new
 * aspect takes effect at the next placement.
 */
#include "core/app/views/ViewportUpdater.h"

#include "core/app/views/ViewportFractions.h"
#include "core/time/EventDispatcher.h"
#include "core/registry/ObjectCreators.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/files/HostFileSystem.h"

ViewportUpdater::ViewportUpdater()
{
    // The view draws through this object, so it must not outlive it; the destructor hands it back.
    if (ScreenViewRenderer* renderer = ScreenViewRenderer::Get())
        m_view = renderer->CreateScreenView(this);
    PlaceView();
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
}

ViewportUpdater::~ViewportUpdater()
{
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    if (ScreenViewRenderer* renderer = ScreenViewRenderer::Get())
        renderer->DestroyView(&m_view);
}

void ViewportUpdater::AddHook(ViewDrawHook* hook)
{
    // The list holds bare pointers, so a hook has to be removed before it is destroyed.
    if (m_hooks.Find(hook) == m_hooks.end())
        m_hooks.PushBack(hook);
}

void ViewportUpdater::RemoveHook(ViewDrawHook* hook)
{
    ViewDrawHook** const position = m_hooks.Find(hook);
    if (position != m_hooks.end())
        m_hooks.Erase(position);
}

void ViewportUpdater::OnEvent(const char* name, const char* /*argument*/)
{
    if (EqualsIgnoringCase(name, "update_viewports"))
        PlaceView();
}

void ViewportUpdater::PlaceView()
{
    ScreenViewRenderer* renderer = ScreenViewRenderer::Get();
    // A view the constructor could not get is not requested again, and later events then do
    // nothing.
    if (renderer == nullptr || m_view == nullptr)
        return;
    // The letterbox band runs from 0.125 to 0.125 + 0.75 = 0.875, which leaves equal bars above
    // and below.
    renderer->SetViewportOrigin(m_view, 0.0f, GetViewportTopFraction());
    renderer->SetViewportSize(m_view, 1.0f, GetViewportHeightFraction());
}

namespace
{
bool IsFullHeight()
{
    const PlatformService* platform = PlatformService::Get();
    // Without a platform service the answer is false, which selects the letterbox.
    return platform != nullptr && platform->GetDisplayAspect() == EDisplayAspect_SixteenByNine;
}
} // namespace

float GetViewportTopFraction()
{
    return IsFullHeight() ? 0.0f : ViewportUpdater::kLetterboxTop;
}

float GetViewportHeightFraction()
{
    return IsFullHeight() ? 1.0f : ViewportUpdater::kLetterboxHeight;
}

void ViewportUpdater::Draw(RenderView* view)
{
    m_hooks.ForEach([view](ViewDrawHook* hook) { hook->Draw(view); });
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<ViewportUpdater>, EService_ViewportUpdater);
}};
