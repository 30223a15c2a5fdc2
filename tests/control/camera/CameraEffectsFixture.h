/*
 * Lets a test run a real camera effect manager, ticker and viewport updater without a graphics
 * device. The manager's effects reach the recording renderer as rectangles when the view's hook is
 * drawn, and DrawFrame hands them to the test. Time moves only when asked: RunTicks drives the
 * ticker, while world steps are left to the test, which calls the manager directly. The services
 * sit in the global ServiceTable, so they must be placed before the manager is created and stay
 * there until it is gone.
 */
#pragma once

#include "control/camera/CameraEffectManager.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/views/RendererService.h"
#include "core/app/views/ScreenRectangleRenderer.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/PerfTimer.h"
#include "core/time/Ticker.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

/// A renderer that makes one screen view, draws it through its hook on RenderFrame and records the
/// rectangles drawn into it.
class RectangleRecordingRenderer final : public RendererService,
                                         public ScreenViewRenderer,
                                         public ScreenRectangleRenderer
{
public:
    // A made-up address that serves as a token: the renderer hands it out and compares it, but
    // never reads through it.
    static inline RenderView* const kView = reinterpret_cast<RenderView*>(uintptr_t{0x5C});

    bool CreateDevice() override { return true; }
    // Without a hook, before a view is created or after it is destroyed, a frame draws nothing.
    void RenderFrame() override
    {
        if (m_hook != nullptr)
            m_hook->Draw(kView);
    }
    void Detach() override {}
    int32_t Resize(int, int) override { return 0; }
    uint32_t GetFrameCounter() const override { return 0; }
    bool SetRenderMode(uint32_t) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }

    RenderView* CreateScreenView(ViewDrawHook* hook) override
    {
        // Only one hook is held, so a second view would replace the first one's.
        m_hook = hook;
        return kView;
    }
    void DestroyView(RenderView** view) override
    {
        if (view != nullptr)
            *view = nullptr;
        // Dropping the hook keeps a later RenderFrame from calling into an object that may be
        // gone.
        m_hook = nullptr;
    }
    void SetViewportOrigin(RenderView*, float, float) override {}
    void SetViewportSize(RenderView*, float, float) override {}

    void DrawScreenRectangle(RenderView* view, const ScreenRectangle& rectangle) override
    {
        EXPECT_EQ(view, kView);
        m_rectangles.push_back(rectangle);
    }

    ViewDrawHook* m_hook = nullptr;
    std::vector<ScreenRectangle> m_rectangles;
};

/// The main Ticker, the renderer and the ViewportUpdater in their slots on a manual clock, and a
/// started camera effect manager.
class CameraEffectsFixture : public testing::Test
{
protected:
    CameraEffectsFixture()
    {
        GameFlowFlags::Get() = GameFlowFlags{};
        ServiceTable[EService_Ticker] = &m_ticker;
        // The renderer has three bases, so the cast makes sure the slot holds the address of its
        // RendererService part.
        ServiceTable[EService_RendererService] = static_cast<RendererService*>(&m_renderer);
        m_viewports = new ViewportUpdater;
        ServiceTable[EService_ViewportUpdater] = m_viewports;
        m_effects = std::make_unique<CameraEffectManager>();
        m_effects->Start();
    }
    // Takes things down in reverse: the manager goes first, while the services it used are still
    // in their slots. A test may already have reset it, and a second reset does nothing.
    ~CameraEffectsFixture() override
    {
        m_effects.reset();
        ServiceTable[EService_ViewportUpdater] = nullptr;
        delete m_viewports;
        ServiceTable[EService_RendererService] = nullptr;
        ServiceTable[EService_Ticker] = nullptr;
        GameFlowFlags::Get() = GameFlowFlags{};
    }

    /// Runs the main Ticker for n game ticks of 1/120 s.
    void RunTicks(int n)
    {
        // One Tick call per game tick, so the ticker is never handed the whole span as a single
        // long step.
        for (int i = 0; i < n; ++i)
            m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f / 120.0f));
    }
    /// Draws one frame and answers the rectangles it drew.
    std::vector<ScreenRectangle> DrawFrame()
    {
        m_renderer.m_rectangles.clear();
        m_renderer.RenderFrame();
        // Returns a copy, so a test can keep one frame's rectangles after the next call clears the
        // list.
        return m_renderer.m_rectangles;
    }

    ManualClockScope m_clock;
    Ticker m_ticker;
    RectangleRecordingRenderer m_renderer;
    ViewportUpdater* m_viewports = nullptr;
    std::unique_ptr<CameraEffectManager> m_effects;
};
