// The pedestrian manager in the demo level, as shares of the 8.33 ms world step: its update over the
// eight steps of its cycle (the slowest of the eight is the eighth, with the level-of-detail pass),
// the bursts of a fill round the viewer as a load spike, and the nearest-lane search over the
// ±100 m box. The game is run over the demo data on the null backends until the pavements have
// filled; the work is measured inside that game tick, then the game quits.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "bench/DemoGameBenchRun.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace
{
constexpr double kStepBudgetSeconds = 1.0 / 120.0;
/// World steps of play before the measuring: the start-up fill and the paced spawns settle.
constexpr int32_t kFilledSteps = 1200;
constexpr int32_t kUpdateCycle = 8;
/// The radii of a fill round the viewer: from 5 m by x1.5 below 20 m, then by x1.1111112 below 200 m.
constexpr float kFillFirstRadius = 5.0f;
constexpr float kFillInnerGrowth = 1.5f;
constexpr float kFillOuterRadius = 20.0f;
constexpr float kFillOuterGrowth = 1.1111112f;
constexpr float kFillLastRadius = 200.0f;

using Measure = std::function<void(benchmark::State&, PedestrianManagerService&)>;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs the demo game until the pavements have filled, then the measure inside that game tick.
void RunMeasuredGame(benchmark::State& state, Measure measure)
{
    RunDemoGameMeasured(
        state, 1.0 / 20.0,
        [measure = std::move(measure)](benchmark::State& s, SessionController& session) {
            auto* const manager = dynamic_cast<PedestrianManagerService*>(
                GetService<PedestrianManager>(EWorldService_PedestrianManager));
            if (manager == nullptr || session.GetWorldSteps() < kFilledSteps)
                return false;
            measure(s, *manager);
            return true;
        },
        "the pavements did not fill in play");
}

/// Elapsed time over (iterations x budget): the share of the step budget one iteration takes.
void CountShare(benchmark::State& state, const char* name)
{
    state.counters[name] = benchmark::Counter(double(state.iterations()) * kStepBudgetSeconds,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CountPopulation(benchmark::State& state, const PedestrianManagerService& manager)
{
    state.counters["pedestrians"] = double(manager.GetCount());
    state.counters["handed_over"] = double(manager.GetHandedOverCount());
}

/// The manager's update, each of a cycle's eight timed on its own; the time kept is the slowest.
void BM_PedestrianUpdateEighthStep(benchmark::State& state)
{
    RunMeasuredGame(state, [](benchmark::State& s, PedestrianManagerService& manager) {
        manager.SetDensity(1.0f);
        CountPopulation(s, manager);
        for (auto _ : s)
        {
            double slowest = 0.0;
            for (int32_t step = 0; step < kUpdateCycle; ++step)
            {
                const auto start = std::chrono::steady_clock::now();
                manager.Update();
                slowest = std::max(slowest, SecondsSince(start));
            }
            s.SetIterationTime(slowest);
        }
        CountShare(s, "share_of_step_budget");
    });
}
BENCHMARK(BM_PedestrianUpdateEighthStep)->UseManualTime()->Iterations(500);

/// Everyone released, then the bursts ring by ring out to 200 m: the spike of a fill round the
/// viewer (the traffic's section refresh between the rings is not part of it).
void BM_PedestrianFillBursts(benchmark::State& state)
{
    RunMeasuredGame(state, [](benchmark::State& s, PedestrianManagerService& manager) {
        uint32_t placed = 0;
        for (auto _ : s)
        {
            s.PauseTiming();
            manager.ReleaseAll();
            s.ResumeTiming();
            for (float radius = kFillFirstRadius; radius < kFillOuterRadius; radius *= kFillInnerGrowth)
                manager.BurstSpawn(radius);
            for (float radius = kFillOuterRadius; radius < kFillLastRadius; radius *= kFillOuterGrowth)
                manager.BurstSpawn(radius);
            placed = manager.GetCount();
        }
        s.counters["placed"] = double(placed);
        CountShare(s, "share_of_step_budget");
    });
}
BENCHMARK(BM_PedestrianFillBursts)->Iterations(50);

/// The nearest pedestrian lane in the ±100 m box round the player.
void BM_PedestrianNearestLaneInBox(benchmark::State& state)
{
    RunMeasuredGame(state, [](benchmark::State& s, PedestrianManagerService& manager) {
        Vector4 player;
        GameWorld* const world = GameWorld::Get();
        if (world == nullptr || !world->GetPlayerPosition(player))
        {
            s.SkipWithError("no player");
            return;
        }
        bool found = false;
        for (auto _ : s)
        {
            PedestrianBoxHit hit;
            found = manager.FindNearestLaneInBox(player, hit);
            benchmark::DoNotOptimize(hit);
        }
        s.counters["found"] = found ? 1.0 : 0.0;
        CountShare(s, "share_of_step_budget");
    });
}
BENCHMARK(BM_PedestrianNearestLaneInBox)->Iterations(2000);
} // namespace
