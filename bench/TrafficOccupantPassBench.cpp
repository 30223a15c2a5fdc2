// The traffic's occupant pass in the demo level, as a share of the 8.33 ms world step: the player
// stands at the start while the traffic fills round it; once three live cars near the player have
// their drivers at the wheel, the pass (impacts, deaths, the reasons to get out) is measured inside
// that game tick over every occupant, and the game quits.
#include "ai/population/traffic/TrafficOccupant.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "bench/DemoGameBenchRun.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kStepBudgetSeconds = 1.0 / 120.0;
/// World steps of play before the measuring: the traffic's fill round the start settles.
constexpr int32_t kFilledSteps = 1200;
/// The measuring waits for this many drivers at the wheel of live cars, at most until the last step.
constexpr uint32_t kWantedSeated = 3;
constexpr int32_t kLastStep = 9000;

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

void BM_TrafficOccupantPass(benchmark::State& state)
{
    RunDemoGameMeasured(
        state, 1.0 / 5.0,
        [](benchmark::State& s, SessionController& session) {
            TrafficPopulation* const traffic = TrafficPopulation::Get();
            if (traffic == nullptr || session.GetWorldSteps() < kFilledSteps)
                return false;
            if (SeatedOccupants(*traffic) < kWantedSeated && session.GetWorldSteps() < kLastStep)
                return false;
            MeasureOccupantPass(s, *traffic);
            return true;
        },
        "the traffic did not fill in play");
}
BENCHMARK(BM_TrafficOccupantPass)->Iterations(2000);
} // namespace
