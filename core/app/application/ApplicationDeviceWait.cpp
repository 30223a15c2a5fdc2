/*
 * Alternates between emptying the message queue and probing for a device, so the window stays
 * responsive during the wait. There is no time limit: only a usable device, a final refusal, a
 * quit message or a missing platform ends it.
 */
#include "core/app/application/Application.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/app/application/WindowService.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/host/HostClock.h"
#include "platform/PlatformBackends.h"
#include "platform/host/WindowSystem.h"

namespace
{
/// Milliseconds between two device probes while the device cannot be made yet.
constexpr unsigned kProbeRetryMs = 50;
} // namespace

bool WaitForDirect3D()
{
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr)
    {
        return false;
    }
    WindowSystem& windows = platform->GetWindowSystem();
    const WindowService* windowService = GetService<WindowService>(EService_WindowService);
    const WindowHandle window = windowService != nullptr ? windowService->Window() : nullptr;
    for (;;)
    {
        const EPumpResult pumped = windows.PumpMessage();
        if (pumped == EPumpResult_Quit)
        {
            return false;
        }
        if (pumped == EPumpResult_Dispatched)
        {
            // Goes back for the next message without probing or sleeping, so a probe happens only
            // once the queue is empty.
            continue;
        }
        const DeviceResult result = platform->GetGraphics().ProbeDevice(window);
        // Zero and positive results count as success; of the negative ones, a single code is final
        // and the others lead to another try.
        if (result >= 0)
        {
            return true;
        }
        if (result == kDeviceNotAvailable)
        {
            return false;
        }
        platform->GetClock().Sleep(kProbeRetryMs);
    }
}
