// The motorbike's dynamics: 32 demo bikes ridden over flat ground for 120 world steps, and the worst
// single riding sub-step of one bike, each set against the 8.33 ms world step.

#include "bench/KeepResult.h"
#include "bench/StepShareCounters.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr double kBikeStepSeconds = 1.0 / 120.0;
constexpr int32_t kBenchBikes = 32;

void BikeFlatGround(const Vector4& /*point*/, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = 0;
}

/// The demo bike's definition, the game's physics world over flat ground and `count` bikes on a
/// grid 20 m apart, each ridden (physics level 2) with its engine running.
class BenchBikeWorld
{
public:
    explicit BenchBikeWorld(int32_t count)
    {
        m_data.SetRows({DemoVehicleData::kVehicles[3]});
        m_definition = &m_data.Initialise(DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike));
        m_physics.Initialise(float(kBikeStepSeconds));
        m_physics.GetWorld()->SetGroundCallback(&BikeFlatGround);
        m_bikes.resize(size_t(count));
        m_bodies.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            auto& bike = m_bikes[size_t(i)];
            bike = std::make_unique<MotorbikeDynamics>();
            const Vector4 place{20.0f * float(i % 8), m_definition->GetRestHeight(true), 20.0f * float(i / 8), 1.0f};
            bike->InitialiseAt(place, Quaternion::Identity(), m_definition);
            m_bodies[size_t(i)] = std::make_unique<LeastVehicleBody>();
            LeastVehicleBody& body = *m_bodies[size_t(i)];
            body.InitialiseBare(bike.get(), m_definition);
            body.m_physicsLevel = 2;
            bike->AttachBody(&body);
            bike->SetEngineRunning(true);
        }
    }
    ~BenchBikeWorld()
    {
        for (auto& bike : m_bikes)
            bike->DetachBody();
    }
    BenchBikeWorld(const BenchBikeWorld&) = delete;
    BenchBikeWorld& operator=(const BenchBikeWorld&) = delete;

    /// One world step: the controls, every bike's step, the physics step.
    void Step(const VehicleControlRecord& controls)
    {
        for (auto& bike : m_bikes)
            bike->ApplyControls(controls);
        for (auto& bike : m_bikes)
            bike->Step();
        m_physics.GetWorld()->Step(0.0f);
    }

    VehicleDataTestScope m_data;
    PhysicsWorldService m_physics;
    VehicleDefinition* m_definition = nullptr;
    std::vector<std::unique_ptr<MotorbikeDynamics>> m_bikes;
    std::vector<std::unique_ptr<LeastVehicleBody>> m_bodies;
};

VehicleControlRecord BenchRiding()
{
    VehicleControlRecord controls;
    controls.m_drive = 1.0f;
    controls.m_steer = 0.3f;
    return controls;
}

void BM_ThirtyTwoBikesRidingOnFlatGround(benchmark::State& state)
{
    // Each iteration: a fresh world, 120 steps ridden with a little steering. All 32 bikes were made
    // together, so their sub-steps fall in the same world steps: the worst step runs 32 of them.
    constexpr int32_t kSteps = 120;
    using Clock = std::chrono::steady_clock;
    std::array<double, kSteps> stepSeconds{};
    int64_t iterations = 0;
    float speed = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<BenchBikeWorld>(kBenchBikes);
        state.ResumeTiming();
        const VehicleControlRecord controls = BenchRiding();
        for (int32_t step = 0; step < kSteps; ++step)
        {
            const Clock::time_point begin = Clock::now();
            world->Step(controls);
            stepSeconds[size_t(step)] += std::chrono::duration<double>(Clock::now() - begin).count();
        }
        ++iterations;
        state.PauseTiming();
        speed = 0.0f;
        for (auto& bike : world->m_bikes)
            speed += bike->GetForwardSpeed() / float(kBenchBikes);
        world.reset();
        state.ResumeTiming();
    }
    state.counters["bikes"] = double(kBenchBikes);
    state.counters["mean_speed_at_end"] = speed;
    SetStepShareCounters(state, stepSeconds, iterations, kBikeStepSeconds);
}
BENCHMARK(BM_ThirtyTwoBikesRidingOnFlatGround)->Unit(benchmark::kMillisecond);

void BM_WorstRidingSubStep(benchmark::State& state)
{
    // One bike ridden hard round a curve with its rear locked every other second, the brake and the
    // throttle back in turn: only the world steps in which its sub-step fires are timed, and the
    // slowest (mean over the iterations, per sub-step index) is the figure.
    constexpr int32_t kSteps = 600;
    constexpr int32_t kSubSteps = kSteps / 4;
    using Clock = std::chrono::steady_clock;
    std::array<double, kSubSteps> subStepSeconds{};
    int64_t iterations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<BenchBikeWorld>(1);
        MotorbikeDynamics& bike = *world->m_bikes[0];
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
        {
            VehicleControlRecord controls = BenchRiding();
            controls.m_handbrake = (step / 120) % 2 == 1 ? 1 : 0;
            controls.m_drive = (step / 200) % 3 == 2 ? -1.0f : 1.0f;
            controls.m_action = controls.m_drive < 0.0f ? 1 : 0;
            controls.m_lean = 0.5f;
            bike.ApplyControls(controls);
            const int32_t before = bike.GetSubStepCount();
            const Clock::time_point begin = Clock::now();
            bike.Step();
            const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            if (bike.GetSubStepCount() != before && before < kSubSteps)
                subStepSeconds[size_t(before)] += seconds;
            world->m_physics.GetWorld()->Step(0.0f);
        }
        ++iterations;
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double runs = double(std::max<int64_t>(iterations, 1));
    const double worst = *std::max_element(subStepSeconds.begin(), subStepSeconds.end()) / runs;
    state.counters["worst_sub_step_share_of_budget"] = worst / kBikeStepSeconds;
    state.counters["worst_sub_step_us"] = worst * 1e6;
}
BENCHMARK(BM_WorstRidingSubStep)->Unit(benchmark::kMillisecond);
} // namespace
