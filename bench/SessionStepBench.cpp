// One world step of the demo level in play (the spooler's slice and the game world's update, as the
// session controller takes it), on the null backends, as a share of the 8.33 ms step budget at 120
// steps a second. The game is run over the demo data until play starts; the steps are measured
// inside that game tick, then the game quits.
#include "bench/DemoGameBenchRun.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kStepBudgetSeconds = 1.0 / 120.0;

void BM_DemoLevelWorldStep(benchmark::State& state)
{
    bool measured = false;
    RunDemoGameMeasured(
        state, 1.0 / 120.0,
        [&measured](benchmark::State& s, SessionController& session) {
            if (session.GetWorldSteps() == 0)
                return false;
            for (auto _ : s)
                session.StepWorld();
            measured = true;
            return true;
        },
        "play was not reached");
    if (!measured)
        return;
    // Elapsed time over (steps x budget): the share of the budget one step takes.
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kStepBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DemoLevelWorldStep)->Iterations(2000);
} // namespace
