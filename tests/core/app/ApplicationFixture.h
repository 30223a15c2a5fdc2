#pragma once

// What the application's tests run in: the null platform, the game window made through the null
// window system with the real window procedure, the WindowService holding it, and an Application
// (service 12) that has started up. The renderer is a recording one, and the render manager adds
// no entry to the Ticker, so a test sees exactly the Ticker entries it adds itself.
#include "core/app/application/Application.h"
#include "core/time/EventDispatcher.h"
#include "core/time/EventListener.h"
#include "core/app/application/MainWindowProc.h"
#include "core/app/views/RenderManager.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/TickEntry.h"
#include "core/time/Ticker.h"
#include "core/app/application/WindowService.h"
#include "tests/support/NullPlatformScope.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// A renderer that remembers the frames, sizes and detaches it is told of; its device is always made.
class RecordingRenderer final : public RendererService
{
public:
    bool CreateDevice() override { return true; }
    void RenderFrame() override { ++m_frameCount; }
    void Detach() override { ++m_detachCount; }
    uint32_t GetFrameCounter() const override { return uint32_t(m_frameCount); }
    bool SetRenderMode(uint32_t /*mode*/) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }
    int32_t Resize(int width, int height) override
    {
        m_sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
        return 0;
    }
    int m_frameCount = 0;
    int m_detachCount = 0;
    std::vector<std::string> m_sizes;
};

/// A render manager that holds one renderer in service 4 and whose Start adds no entry to the
/// Ticker. The core cannot make the real one: that lives with the renderer.
class QuietRenderManager final : public RenderManager
{
public:
    ~QuietRenderManager() override { RemoveRenderer(m_renderer); }

    void Start() override {}
    RendererService* AddRenderer() override
    {
        m_renderer = StoreCreatedService<RendererService>(EService_RendererService);
        if (m_renderer != nullptr && !m_renderer->CreateDevice())
        {
            RemoveRenderer(m_renderer);
        }
        return m_renderer;
    }
    void RemoveRenderer(RendererService* renderer) override
    {
        if (renderer == nullptr || renderer != m_renderer)
        {
            return;
        }
        m_renderer = nullptr;
        DestroyService<RendererService>(EService_RendererService);
    }
    void SetMinimumRate(float /*rate*/) override {}
    void SetMaximumRate(float /*rate*/) override {}
    void RenderAll() override
    {
        if (m_renderer != nullptr)
        {
            m_renderer->RenderFrame();
        }
    }

private:
    RendererService* m_renderer = nullptr;
};

/// Puts the render manager and renderer doubles in the service registry.
inline void RegisterRendererDoubles()
{
    RegisterService(&CreateOnHeap<QuietRenderManager, RenderManager>, EService_RenderManager);
    RegisterService(&CreateOnHeap<RecordingRenderer, RendererService>, EService_RendererService);
}

/// Remembers every event as "name" or "name argument".
class EventRecorder final : public EventListener
{
public:
    void OnEvent(const char* name, const char* argument) override
    {
        m_events.push_back(*argument != '\0' ? std::string(name) + " " + argument : std::string(name));
    }
    std::vector<std::string> m_events;
};

/// A Ticker entry that never fires and keeps every slice of time it is told of.
class StepRecorder final : public TickEntry
{
public:
    static constexpr float kNeverRate = 1e-6f;   ///< Hz: no firing within any test

    void Fire() override {}
    void Advance(int64_t step) override
    {
        m_steps.push_back(step);
        m_clock->Advance(m_nextFrameCost);
    }

    ManualHostClock* m_clock = nullptr;
    /// Counter ticks the clock moves on after each slice, as if the frame took that long.
    int64_t m_nextFrameCost = 0;
    std::vector<int64_t> m_steps;
};

class ApplicationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRendererDoubles();
        ASSERT_TRUE(Windows().RegisterWindowClass("GorbinMainWnd", 101, &m_windowProc));
        m_window = Windows().CreateMainWindow("GorbinMainWnd", "Tamsol: Pelorand", 640, 480);
        ASSERT_NE(m_window, nullptr);
        m_windowService = StoreCreatedService<WindowService>(EService_WindowService);
        ASSERT_NE(m_windowService, nullptr);
        m_windowService->Init(m_window, nullptr);
        m_application = StoreCreatedService<Application>(EService_Application);
        ASSERT_NE(m_application, nullptr);
        m_started = m_application->StartUp();
        m_events = GetService<EventDispatcher>(EService_EventDispatcher);
        ASSERT_NE(m_events, nullptr);
        m_events->Subscribe(&m_recorder);
        m_steps.m_clock = &m_platform.Clock();
        m_application->GetTicker()->AddEntry(m_steps, StepRecorder::kNeverRate);
    }

    void TearDown() override
    {
        if (m_events != nullptr)
        {
            m_events->Unsubscribe(&m_recorder);
        }
        Windows().DestroyMainWindow(m_window);
        DestroyService<WindowService>(EService_WindowService);
        DestroyService<Application>(EService_Application);
        Windows().UnregisterWindowClass("GorbinMainWnd");
    }

    NullWindowSystem& Windows() { return m_platform.Windows(); }
    RecordingRenderer* Renderer() { return static_cast<RecordingRenderer*>(GetService<RendererService>(EService_RendererService)); }
    /// Queues n frames' worth of nothing.
    void QueueEmptyFrames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Windows().QueueBreak();
        }
    }

    NullPlatformScope m_platform;
    ServiceRegistryScope m_registry;
    MainWindowProc m_windowProc;
    WindowHandle m_window = nullptr;
    WindowService* m_windowService = nullptr;
    Application* m_application = nullptr;
    bool m_started = false;
    EventDispatcher* m_events = nullptr;
    EventRecorder m_recorder;
    StepRecorder m_steps;
};
