/*
 * Adds the device wait, the event subscription and the per-frame message pump to the service life
 * cycle of the base. A quit can come from the window's message queue or from the "quit" event; the
 * event only sets a flag, which the next frame reports to its caller. The event dispatcher is made
 * by the base, so subscribing follows the base start-up and unsubscribing precedes the base
 * destructor.
 */
#include "core/app/application/Application.h"

#include "core/time/EventDispatcher.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/app/application/WindowService.h"
#include "platform/host/HostClock.h"
#include "platform/PlatformBackends.h"
#include "platform/host/WindowSystem.h"

#include <cstring>

Application::~Application()
{
    // This body runs before the base destructor destroys the dispatcher, so the listener can still
    // be taken off it.
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        {
            events->Unsubscribe(this);
        }
        m_subscribed = false;
    }
}

bool Application::StartUp()
{
    // Whether a device exists is settled by the renderer the services make, not by the wait.
    WaitForDirect3D();
    const bool started = ApplicationBase::StartUp();
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
    {
        // Remembers whether the subscription succeeded, so that the destructor undoes only one
        // that was made.
        m_subscribed = events->Subscribe(this);
    }
    return started;
}

void Application::Frame(bool& quit, bool& inBackground)
{
    PlatformBackends* platform = GetPlatform();
    // An earlier Quit is reported even without a platform, and it skips the pump below.
    quit = m_quitRequested;
    if (platform == nullptr)
    {
        inBackground = false;
        return;
    }
    WindowSystem& windows = platform->GetWindowSystem();
    if (!quit)
    {
        // Only what is already waiting: the frame never blocks on the queue.
        for (;;)
        {
            const EPumpResult result = windows.PumpMessage();
            if (result == EPumpResult_Empty)
            {
                break;
            }
            if (result == EPumpResult_Quit)
            {
                // Messages behind the quit message stay in the queue, as the pump stops here.
                quit = true;
                break;
            }
        }
    }
    const WindowService* windowService = GetService<WindowService>(EService_WindowService);
    const WindowHandle window = windowService != nullptr ? windowService->Window() : nullptr;
    inBackground = !windows.IsForeground(window);
    if (inBackground)
    {
        // Yields the processor while in the background; this applies even when pausing in the
        // background is switched off.
        platform->GetClock().Sleep(kBackgroundSleepMs);
    }
}

void Application::Quit()
{
    m_quitRequested = true;
}

void Application::OnEvent(const char* name, const char* /*argument*/)
{
    if (std::strcmp(name, "quit") == 0)
    {
        Quit();
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<Application>, EService_Application);
}};
