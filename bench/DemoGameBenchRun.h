#pragma once

// The demo game run for a benchmark that measures inside a game tick: the demo data in memory on
// the null backends, a countdown the benchmark registers (its Update measures once play is reached
// and posts "quit"), at most 2000 frames of the given length.
#include "app/GameMain.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/FrameClockedParts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

/// Runs the game with `createCountdown` as the countdown timer; false (the state skipped with the
/// error) when the demo tree cannot be put in memory.
inline bool RunDemoGameForBench(benchmark::State& state, double secondsPerFrame, ObjectCreator createCountdown)
{
    PlatformBackends platform(FrameClockedParts(secondsPerFrame));
    std::string error;
    if (!PutDemoTreeInMemory(static_cast<MemoryHostFileSystem&>(platform.GetFileSystem()), TAMSOL_DATA_SRC_DIR, error))
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    PlatformBackends* const previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    RegisterService(createCountdown, EService_CountdownTimer);
    setenv("TAMSOL_FRAMES", "2000", 1);
    unsetenv("TAMSOL_SCREENSHOT");
    (void)GameMain();
    unsetenv("TAMSOL_FRAMES");
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    return true;
}
