// The game run on the demo tree, frame-clocked at 120 frames a second on the null backend, by a
// test that holds a LowRateDrawing: the game's own render manager is held to its lowest rate, so it
// draws about once in twelve frames, and a run that ends by its frame limit (which counts drawn
// frames) is reported, since it would run many more world steps than it was written for. Without
// a LowRateDrawing the game's own render manager draws far more often.
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/RenderManagerService.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/RunDrawingRate.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstdint>

namespace
{
constexpr double kRateRunSecondsPerFrame = 1.0 / 120.0;
/// Drawn frames each run lasts: its frame limit.
constexpr const char* kRateRunFrames = "60";
constexpr uint32_t kRateRunFrameCount = 60;

/// What a run saw: its frames (loop passes), its drawn frames and whether its render manager was
/// the low-rate one.
struct RateRunSeen
{
    uint32_t m_passes = 0;
    uint32_t m_drawn = 0;
    bool m_lowRateManager = false;
    /// The renderer's frame counter when the run first saw it (the counter runs on across runs).
    bool m_counting = false;
    uint32_t m_firstCounter = 0;
};
RateRunSeen s_rateRun;

/// Counts a frame and reads the renderer's drawn frames and the render manager in use.
void NoteRateRunFrame()
{
    ++s_rateRun.m_passes;
    if (const auto* const renderer = GetService<RendererService>(EService_RendererService))
    {
        if (!s_rateRun.m_counting)
            s_rateRun.m_firstCounter = renderer->GetFrameCounter();
        s_rateRun.m_counting = true;
        s_rateRun.m_drawn = renderer->GetFrameCounter() - s_rateRun.m_firstCounter;
    }
    s_rateRun.m_lowRateManager =
        dynamic_cast<LowRateRenderManager*>(GetService<RenderManager>(EService_RenderManager)) != nullptr;
}

void RunUntilTheFrameLimit()
{
    s_rateRun = RateRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kRateRunSecondsPerFrame, &NoteRateRunFrame), kRateRunFrames, [] {});
    LevelData::Get().Reset();
}

void RunUntilTheFrameLimitAtTheLowRate()
{
    const LowRateDrawing lowRate;
    RunUntilTheFrameLimit();
}
} // namespace

TEST(RunDrawingRate, HeldLowTheGameDrawsOnceInTwelveFramesAndARunEndedByItsFrameLimitIsReported)
{
    EXPECT_NONFATAL_FAILURE(RunUntilTheFrameLimitAtTheLowRate(), "ended by its frame limit");

    EXPECT_TRUE(s_rateRun.m_lowRateManager);
    EXPECT_GE(s_rateRun.m_drawn, kRateRunFrameCount);
    // At 120 frames a second a drawing rate of 10 Hz draws once in twelve frames.
    EXPECT_GE(s_rateRun.m_passes, 11 * s_rateRun.m_drawn) << s_rateRun.m_drawn << " frames drawn";
    EXPECT_LE(s_rateRun.m_passes, 13 * s_rateRun.m_drawn) << s_rateRun.m_drawn << " frames drawn";
}

TEST(RunDrawingRate, NotHeldTheGamesOwnRenderManagerDrawsFarMoreOften)
{
    RunUntilTheFrameLimit();

    EXPECT_FALSE(s_rateRun.m_lowRateManager);
    EXPECT_GE(s_rateRun.m_drawn, kRateRunFrameCount);
    // Its rate climbs from 10 Hz by about 1 Hz a drawn frame: some 70 Hz after sixty.
    EXPECT_LT(s_rateRun.m_passes, 5 * s_rateRun.m_drawn) << s_rateRun.m_drawn << " frames drawn";
}
