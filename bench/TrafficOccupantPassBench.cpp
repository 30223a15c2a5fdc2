// The traffic's occupant pass in the demo level, as a share of the 8.33 ms world step: the player
// stands at the start while the traffic fills round it; once three live cars near the player have
// their drivers at the wheel, the pass (impacts, deaths, the reasons to get out) is measured inside
// that game tick over every occupant, and the game quits.
#include "ai/population/traffic/TrafficOccupant.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "bench/DemoGameBenchRun.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kStepBudgetSeconds = 1.0 / 120.0;
/// World steps of play before the measuring: the traffic's fill round the start settles.
constexpr int32_t kFilledSteps = 1200;
/// The measuring waits for this many drivers at the wheel of live cars, at most until the last step.
constexpr uint32_t kWantedSeated = 3;
constexpr int32_t kLastStep = 9000;

benchmark::State* s_state = nullptr;
bool s_measured = false;

/// Occupants whose character sits in a vehicle: the ones the pass does its work for.
uint32_t SeatedOccupants(TrafficPopulation& traffic)
{
    uint32_t seated = 0;
    for (uint32_t n = 0; n < traffic.GetOccupantCount(); ++n)
    {
        const Character* const character = traffic.GetOccupant(n)->GetCharacter();
        seated += character != nullptr && character->GetCurrentVehicle() != nullptr ? 1u : 0u;
    }
    return seated;
}

void MeasureOccupantPass(benchmark::State& state, TrafficPopulation& traffic)
{
    state.counters["occupants"] = double(traffic.GetOccupantCount());
    state.counters["seated_before"] = double(SeatedOccupants(traffic));
    for (auto _ : state)
    {
        traffic.RunOccupantPass();
        KeepResult(traffic.GetOccupantCount());
    }
    state.counters["seated_after"] = double(SeatedOccupants(traffic));
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kStepBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Ticked once per game tick by the root: once the traffic has filled, measures, then quits.
class OccupantMeasuringCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const play = GetCompositeState(EService_PlayState);
        if (s_measured || play == nullptr || play->GetCurrentStateId() != EService_SessionController)
            return;
        auto* const session = dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        if (session == nullptr || traffic == nullptr || session->GetWorldSteps() < kFilledSteps)
            return;
        if (SeatedOccupants(*traffic) < kWantedSeated && session->GetWorldSteps() < kLastStep)
            return;
        s_measured = true;
        MeasureOccupantPass(*s_state, *traffic);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

void BM_TrafficOccupantPass(benchmark::State& state)
{
    s_state = &state;
    s_measured = false;
    if (!RunDemoGameForBench(state, 1.0 / 5.0, &CreateOnHeap<OccupantMeasuringCountdown, CountdownTimer>))
        return;
    if (!s_measured)
        state.SkipWithError("the traffic did not fill in play");
}
BENCHMARK(BM_TrafficOccupantPass)->Iterations(2000);
} // namespace
