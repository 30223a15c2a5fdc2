// A world step of the demo truck pulling its coupled trailer (the two vehicles and the link body
// solved as one articulation) against the same two vehicles driving free, set against the 8.33 ms
// step: what coupling costs.

#include "bench/KeepResult.h"
#include "tests/support/vehicles/TruckTrailerScene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr double kCoupledStepSeconds = 1.0 / 120.0;
/// Steps per scene before it is made again, so that the vehicles stay near the start.
constexpr int32_t kCoupledSceneSteps = 600;

void RunCoupledVehicles(benchmark::State& state, bool coupled)
{
    std::unique_ptr<TruckTrailerScene> scene;
    int32_t step = kCoupledSceneSteps;
    for (auto _ : state)
    {
        if (step == kCoupledSceneSteps)
        {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<TruckTrailerScene>(coupled);
            if (!scene->IsReady())
                std::abort();
            step = 0;
            state.ResumeTiming();
        }
        scene->Step(step++);
        KeepResult(scene->Body(TruckTrailerScene::kTrailer).GetPositionValue());
    }
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kCoupledStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CoupledTruckAndTrailer(benchmark::State& state)
{
    RunCoupledVehicles(state, true);
}

void BM_TwoFreeVehicles(benchmark::State& state)
{
    RunCoupledVehicles(state, false);
}
BENCHMARK(BM_CoupledTruckAndTrailer);
BENCHMARK(BM_TwoFreeVehicles);
} // namespace
