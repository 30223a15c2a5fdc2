#include "app/GameMain.h"

#include "app/CommandLine.h"
#include "app/ParentalControl.h"
#include "app/Screenshot.h"
#include "app/SingleInstanceGuard.h"
#include "core/app/application/Application.h"
#include "core/app/application/ApplicationGlobals.h"
#include "core/app/application/FrameLoop.h"
#include "core/app/application/MainWindowProc.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/app/application/WindowService.h"
#include "core/maths/QuickRandom.h"
#include "effects/particles/ParticleEmitter.h"
#include "platform/host/HostProcess.h"
#include "platform/PlatformBackends.h"
#include "platform/host/WindowSystem.h"
#include "render/core/Renderer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
/// The process's shared generators back at their start: a run of the game draws the numbers a
/// fresh program does, whatever an earlier run in the same process drew (its smoke, its tyres).
void StartSharedGenerators()
{
    SetQuickRandomSeed(0);
    ParticleEmitterRandom::SetSeed(0);
}

/// The platform, window and application services, the application's start-up and, when it
/// succeeds, the frame loop; everything made here is gone again on return except the window.
void RunServices(WindowSystem& windows, WindowHandle window)
{
    if (PlatformService* platform = StoreCreatedService<PlatformService>(EService_PlatformService))
    {
        platform->Init();
    }
    if (WindowService* windowService = StoreCreatedService<WindowService>(EService_WindowService))
    {
        windowService->Init(window, nullptr);
    }
    Application* application = StoreCreatedService<Application>(EService_Application);
    if (application != nullptr && application->StartUp())
    {
        windows.ShowMainWindow(window);
        MainLoopRunning = true;
        RunMainLoop(*application);
        MainLoopRunning = false;
    }
    // The device still holds the last frame here: it goes with the renderer, after the window.
    WriteRequestedScreenshot();
    // The window goes while the renderer still exists, so that it can let go of the window.
    windows.DestroyMainWindow(window);
    MainWindowHandle = nullptr;
    SetRendererWindow(nullptr);
    DestroyService<WindowService>(EService_WindowService);
    DestroyService<Application>(EService_Application);
    DestroyService<PlatformService>(EService_PlatformService);
}
} // namespace

int GameMain()
{
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr)
    {
        return 0;
    }
    HostProcess& process = platform->GetProcess();
    WindowSystem& windows = platform->GetWindowSystem();

    StartSharedGenerators();
    SingleInstanceGuard instance(process, kSingleInstanceName);
    // The parental check comes first: a refused user hears so even while another copy runs.
    if (!PassesParentalCheck(process, windows))
    {
        return 0;
    }
    if (instance.IsAlreadyRunning())
    {
        std::fputs("tamsol: another copy of the game is running; this one ends\n", stderr);
        return 0;
    }

    std::vector<std::u16string> arguments;
    process.GetArguments(arguments);
    ProgramArguments = NarrowArguments(arguments);

    MainWindowProc windowProc;
    if (!windows.RegisterWindowClass(kMainWindowClassName, kMainIconId, &windowProc))
    {
        return 0;
    }
    WindowedMode = false;
    const WindowHandle window =
        windows.CreateMainWindow(kMainWindowClassName, kMainWindowTitle, kMainWindowWidth, kMainWindowHeight);
    if (window != nullptr)
    {
        SetRendererWindow(window);
        MainWindowHandle = window;
        RunServices(windows, window);
    }
    windows.UnregisterWindowClass(kMainWindowClassName);
    return 0;
}
