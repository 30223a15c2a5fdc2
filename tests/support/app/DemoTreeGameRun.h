#pragma once

// The game run as a player starts it (GameMain) on the given backends, the demo tree beside the
// program in memory, with the test's services registered in a registry scope of the run's own and
// the traffic drawn from a fixed seed. A run on the null graphics backend whose test holds a
// LowRateDrawing draws at the lowest rate (see RunDrawingRate.h).
#include "app/GameMain.h"
#include "core/app/application/FrameLoop.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullGraphicsSystem.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/RunDrawingRate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

/// Runs the game for at most `frameLimit` frames (a TAMSOL_FRAMES value) after `registerServices`
/// has registered the test's creators; fails the test when the tree cannot be put in memory or the
/// game does not end with 0. `changeTree`, when given, changes the tree in memory before the start.
inline void RunGameOverDemoTree(PlatformParts parts, const char* frameLimit,
                                const std::function<void()>& registerServices,
                                const std::function<void(MemoryHostFileSystem&)>& changeTree = {})
{
    const bool lowRateDrawing =
        LowRateDrawing::IsHeld() && dynamic_cast<const NullGraphicsSystem*>(parts.m_graphics.get()) != nullptr;
    PlatformBackends platform(std::move(parts));
    std::string error;
    auto& files = static_cast<MemoryHostFileSystem&>(platform.GetFileSystem());
    ASSERT_TRUE(PutDemoTreeInMemory(files, TAMSOL_DATA_SRC_DIR, error)) << error;
    if (changeTree)
        changeTree(files);
    PlatformBackends* const previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    {
        ServiceRegistryScope registry;
        if (lowRateDrawing)
            RegisterLowRateDrawing();
        registerServices();
        FrameLimitVariable frames(frameLimit);
        const GameRunSeeds seeds;
        EnvironmentVariable screenshot("TAMSOL_SCREENSHOT", nullptr);

        EXPECT_EQ(GameMain(), 0);
        // The frame limit counts drawn frames: at the low rate a run that ends by it would take
        // many more world steps than it was written for.
        const uint64_t limit = ParseFrameLimit(frameLimit);
        EXPECT_FALSE(lowRateDrawing && limit != 0 && LowRateRenderManager::s_drawn >= limit)
            << "the run drew at the low rate and ended by its frame limit (" << frameLimit
            << "): a run that ends by its frames draws at the full rate";
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
}
