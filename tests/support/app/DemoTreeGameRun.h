#pragma once

// The game run as a player starts it (GameMain) on the given backends, the demo tree beside the
// program in memory, with the test's services registered in a registry scope of the run's own and
// the traffic drawn from a fixed seed.
#include "app/GameMain.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GameRunSeeds.h"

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
        registerServices();
        FrameLimitVariable frames(frameLimit);
        const GameRunSeeds seeds;
        EnvironmentVariable screenshot("TAMSOL_SCREENSHOT", nullptr);

        EXPECT_EQ(GameMain(), 0);
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
}
