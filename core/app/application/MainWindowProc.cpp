/*
 * Each window message is turned into a call on a service that is looked up again every time, so a
 * message that finds its service absent is dropped. The handlers keep no state of their own. Only
 * size changes also depend on the frame loop running, and they are the only messages that go on to
 * the event dispatcher.
 */
#include "core/app/application/MainWindowProc.h"

#include "core/app/application/Application.h"
#include "core/app/application/ApplicationGlobals.h"
#include "core/time/EventDispatcher.h"
#include "core/app/pointer/PointerState.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include <cstdio>

void MainWindowProc::OnClose()
{
    // The window stays: the frame loop ends and the start-up destroys it.
    if (Application* application = GetService<Application>(EService_Application))
    {
        application->Quit();
    }
}

void MainWindowProc::OnDestroy()
{
    if (RendererService* renderer = GetService<RendererService>(EService_RendererService))
    {
        renderer->Detach();
    }
}

void MainWindowProc::OnSize(int width, int height)
{
    // Sizes seen while the window is made and while the device is awaited change nothing.
    if (!MainLoopRunning)
    {
        return;
    }
    if (RendererService* renderer = GetService<RendererService>(EService_RendererService))
    {
        renderer->Resize(width, height);
    }
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
    {
        char text[kSizeEventCapacity];
        // A size of 1920 by 1080 gives "window_size 1920 1080", 21 characters and the zero, well
        // within the 32 bytes; snprintf would cut a longer text.
        std::snprintf(text, sizeof text, "window_size %d %d", width, height);
        events->Post(text);
    }
}

bool MainWindowProc::OnSetCursor(bool inClientArea)
{
    const PointerState* pointer = GetService<PointerState>(EService_PointerState);
    // Without a PointerState the answer is false, the same as outside the client area.
    return inClientArea && pointer != nullptr && !pointer->IsCursorVisible();
}

void MainWindowProc::OnBatteryLow()
{
    if (Application* application = GetService<Application>(EService_Application))
    {
        application->SetBatteryLow(true);
    }
}
