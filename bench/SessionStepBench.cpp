// One world step of the demo level in play (the spooler's slice and the game world's update, as the
// session controller takes it), on the null backends, as a share of the 8.33 ms step budget at 120
// steps a second. The game is run over the demo data until play starts; the steps are measured
// inside that game tick, then the game quits.
#include "bench/DemoGameBenchRun.h"
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr double kStepBudgetSeconds = 1.0 / 120.0;

benchmark::State* s_state = nullptr;
bool s_measured = false;

/// Ticked once per game tick by the root: in play, runs the measured steps once, then quits.
class MeasuringCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const play = GetCompositeState(EService_PlayState);
        if (s_measured || play == nullptr || play->GetCurrentStateId() != EService_SessionController)
            return;
        auto* const session = dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
        if (session == nullptr || session->GetWorldSteps() == 0)
            return;
        s_measured = true;
        for (auto _ : *s_state)
            session->StepWorld();
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

void BM_DemoLevelWorldStep(benchmark::State& state)
{
    s_state = &state;
    s_measured = false;
    if (!RunDemoGameForBench(state, 1.0 / 120.0, &CreateOnHeap<MeasuringCountdown, CountdownTimer>))
        return;
    if (!s_measured)
    {
        state.SkipWithError("play was not reached");
        return;
    }
    // Elapsed time over (steps x budget): the share of the budget one step takes.
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kStepBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DemoLevelWorldStep)->Iterations(2000);
} // namespace
