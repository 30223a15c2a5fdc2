#pragma once

// Null backends, a game window and the renderer service with its device, for one benchmark.
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullParts.h"
#include "platform/null/NullWindowSystem.h"
#include "render/core/Renderer.h"
#include "render/services/RendererServiceFacade.h"

constexpr const char* kBenchWindowClass = "RendererBench";
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

/// Null backends, a game window and the renderer service with its device, for one benchmark.
class NullRendererSetUp
{
public:
    NullRendererSetUp()
        : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        PerfTimer::QueryFrequency();
        Windows().RegisterWindowClass(kBenchWindowClass, 0, nullptr);
        m_window = Windows().CreateMainWindow(kBenchWindowClass, "Renderer", kWindowWidth, kWindowHeight);
        SetRendererWindow(m_window);
        m_facade = new RendererServiceFacade();
        m_deviceMade = m_facade->CreateDevice();
    }
    ~NullRendererSetUp()
    {
        delete m_facade;
        SetRendererWindow(nullptr);
        Windows().DestroyMainWindow(m_window);
        Windows().UnregisterWindowClass(kBenchWindowClass);
        InstallPlatform(m_previous);
        PerfTimer::QueryFrequency();
    }
    NullRendererSetUp(const NullRendererSetUp&) = delete;
    NullRendererSetUp& operator=(const NullRendererSetUp&) = delete;

    NullWindowSystem& Windows() { return static_cast<NullWindowSystem&>(m_backends.GetWindowSystem()); }
    /// The null backend's record of every device call, which only grows (tests read it whole).
    RecordingCallLog& CallLog() { return static_cast<NullGraphicsSystem&>(m_backends.GetGraphics()).GetLog(); }
    RendererServiceFacade& Facade() { return *m_facade; }
    bool DeviceMade() const { return m_deviceMade; }

private:
    PlatformBackends m_backends;
    PlatformBackends* m_previous;
    WindowHandle m_window = nullptr;
    RendererServiceFacade* m_facade = nullptr;
    bool m_deviceMade = false;
};

