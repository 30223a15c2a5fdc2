#pragma once

// The demo game run for a benchmark that measures inside a game tick: the demo data in memory on
// the null backends, a countdown the benchmark registers (its Update measures once play is reached
// and posts "quit"), at most 2000 frames of the given length.
#include "app/GameMain.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/PerfTimer.h"
#include "game/session/SessionController.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/FrameClockedParts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

/// Runs the game with `createCountdown` as the countdown timer; false (the state skipped with the
/// error) when the demo tree cannot be put in memory. `parts` null: the null backends; the level
/// list starts `forcedStart` at once (-1: the game boots to the title).
inline bool RunDemoGameForBench(benchmark::State& state, double secondsPerFrame, ObjectCreator createCountdown,
                                int forcedStart = kRunForcedStart, PlatformParts* parts = nullptr)
{
    PlatformBackends platform(parts != nullptr ? std::move(*parts) : FrameClockedParts(secondsPerFrame));
    std::string error;
    if (!PutDemoTreeInMemory(static_cast<MemoryHostFileSystem&>(platform.GetFileSystem()), TAMSOL_DATA_SRC_DIR, error,
                             forcedStart))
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

/// What a benchmark measures inside a game tick of play: answers true once it has measured (the
/// game then quits), false to be asked again at the next tick.
using DemoGameMeasure = std::function<bool(benchmark::State&, SessionController&)>;

namespace DemoGameBench
{
struct Measuring
{
    benchmark::State* m_state = nullptr;
    DemoGameMeasure m_measure;
    bool m_measured = false;
};

/// The run in progress (one at a time: the game runs on the benchmark's thread).
inline Measuring& Current()
{
    static Measuring measuring;
    return measuring;
}

/// Ticked once per game tick by the root: in play, asks the measure until it has measured, then
/// asks the game to quit.
class MeasuringCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Measuring& run = Current();
        const CompositeGameState* const play = GetCompositeState(EService_PlayState);
        if (run.m_measured || play == nullptr || play->GetCurrentStateId() != EService_SessionController)
            return;
        auto* const session = dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
        if (session == nullptr || !run.m_measure(*run.m_state, *session))
            return;
        run.m_measured = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace DemoGameBench

/// Runs the demo game until `measure` has measured inside a tick of play; the state is skipped
/// with `notReached` when it never did.
inline void RunDemoGameMeasured(benchmark::State& state, double secondsPerFrame, DemoGameMeasure measure,
                                const char* notReached)
{
    DemoGameBench::Measuring& run = DemoGameBench::Current();
    run = DemoGameBench::Measuring{&state, std::move(measure), false};
    if (!RunDemoGameForBench(state, secondsPerFrame, &CreateOnHeap<DemoGameBench::MeasuringCountdown, CountdownTimer>))
        return;
    if (!run.m_measured)
        state.SkipWithError(notReached);
}
