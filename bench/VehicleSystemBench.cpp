// The vehicle system's per-step work with 32 vehicles: the nearby-vehicle query, a part-set
// take-back scan and one step with the refresh after physics, each set against the 8.33 ms step.
// The vehicles of those three are the system tests' still bodies, so the figures are the system's
// own share. The last one drives 32 real cars on their four wheels over flat ground.

#include "bench/BenchVehicleSystem.h"
#include "bench/BenchWorld.h"
#include "bench/KeepResult.h"
#include "bench/StepShareCounters.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "tests/vehicles/system/SystemTestVehicles.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/VehicleModelWriter.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/system/VehicleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr double kVehicleStepSeconds = 1.0 / 120.0;
constexpr uint16_t kBenchModel = 11;
constexpr int32_t kBenchVehicles = 32;

void ShareOfStep(benchmark::State& state)
{
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kVehicleStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The system with 32 still cars in a ring of 150 m around the origin.
class BenchVehicleWorld
{
public:
    BenchVehicleWorld()
    {
        for (int32_t i = 0; i < kBenchVehicles; ++i)
        {
            const float angle = float(i) * 0.19634954f;
            uint32_t model = kBenchModel;
            auto* body = static_cast<SystemTestBody*>(
                m_system->SpawnVehicle(model, Vector4{150.0f * std::sin(angle), 0.0f, 150.0f * std::cos(angle), 1.0f},
                                       angle, false, false, false));
            if (body != nullptr)
                m_bodies.push_back(body);
        }
    }

    SystemTestTypes m_types;
    BenchVehicleSystem m_base;
    std::unique_ptr<VehicleSystem>& m_system = m_base.m_system;
    std::vector<SystemTestBody*> m_bodies;
};

void BM_FindVehiclesNearOfThirtyTwo(benchmark::State& state)
{
    BenchVehicleWorld world;
    VehicleBody* found[VehicleSystem::kMaxNear];
    float x = 0.0f;
    for (auto _ : state)
    {
        KeepResult(
            world.m_system->FindVehiclesNear(Vector4{x, 0.0f, 10.0f, 1.0f}, found, VehicleSystem::kMaxNear, 0.0f));
        x = x > 100.0f ? 0.0f : x + 1.0f;
    }
    state.counters["vehicles"] = double(world.m_bodies.size());
    ShareOfStep(state);
}
BENCHMARK(BM_FindVehiclesNearOfThirtyTwo);

void BM_PartSetTakeBackScanOfThirtyTwo(benchmark::State& state)
{
    // Ten vehicles hold the ten sets; every request scans the 32 and takes one back from the
    // farthest, which gets it again before the next request (the retirement list fills after 32
    // requests and then takes no more, as in play while the traffic has not removed them yet).
    BenchVehicleWorld world;
    for (size_t i = 0; i < 10 && i < world.m_bodies.size(); ++i)
        world.m_bodies[i]->m_partSet = world.m_system->TakeParts(world.m_bodies[i]);
    SystemTestBody requester;
    for (auto _ : state)
    {
        VehiclePartSet* set = world.m_system->TakeParts(&requester);
        KeepResult(set);
        for (size_t i = 0; i < 10 && set != nullptr; ++i)
        {
            if (world.m_bodies[i]->m_partSet == nullptr)
            {
                world.m_system->ReturnParts(set);
                world.m_bodies[i]->m_partSet = world.m_system->TakeParts(world.m_bodies[i]);
            }
        }
    }
    ShareOfStep(state);
}
BENCHMARK(BM_PartSetTakeBackScanOfThirtyTwo);

void BM_StepAndRefreshOfThirtyTwo(benchmark::State& state)
{
    BenchVehicleWorld world;
    for (auto _ : state)
    {
        KeepResult(world.m_system->Step());
        world.m_system->RefreshAll();
    }
    ShareOfStep(state);
}
BENCHMARK(BM_StepAndRefreshOfThirtyTwo);

/// Flat ground at height 0, on the road surface.
void BenchFlatGround(const Vector4& /*point*/, GroundSample& out)
{
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = 0;
}

/// The game's own vehicle and dynamics objects.
void* BenchConstructStandardVehicle(void* element)
{
    return static_cast<VehicleBody*>(new (element) StandardVehicle());
}
void* BenchConstructCarDynamics(void* element)
{
    return static_cast<VehicleDynamics*>(new (element) CarDynamics(VehicleSystem::Get()));
}

/// Puts the game's own types back in the pool set's registrations (the still bodies above took
/// their places), before the pool set is made with their sizes.
struct BenchRealVehicleTypes
{
    BenchRealVehicleTypes()
    {
        VehiclePoolSet::RegisterPooledType(EVehicleObjectType_StandardVehicle, VehiclePoolSet::EPool_StandardBodies,
                                           sizeof(StandardVehicle), &BenchConstructStandardVehicle);
        VehiclePoolSet::RegisterPooledType(EVehicleObjectType_CarDynamics, VehiclePoolSet::EPool_Dynamics,
                                           sizeof(CarDynamics), &BenchConstructCarDynamics);
    }
};

/// 32 of the demo's cars as the game makes them (the standard vehicle on car dynamics, each on
/// its four wheels) in a physics world over flat ground, 20 m apart on a square grid, all
/// facing north.
class BenchDrivingWorld
{
public:
    static constexpr int32_t kColumns = 8;
    static constexpr float kSpacing = 20.0f;

    BenchDrivingWorld()
    {
        m_base.m_world->SetGroundCallback(&BenchFlatGround);
        for (int32_t i = 0; i < kBenchVehicles; ++i)
        {
            uint32_t model = kBenchModel;
            const Vector4 place{kSpacing * float(i % kColumns), 0.0f, kSpacing * float(i / kColumns), 1.0f};
            if (VehicleBody* body = m_base.m_system->SpawnVehicle(model, place, 0.0f, true, false, false))
                m_cars.push_back(body);
        }
    }
    ~BenchDrivingWorld()
    {
        for (VehicleBody*& car : m_cars)
            m_base.m_system->Release(car);
    }
    BenchDrivingWorld(const BenchDrivingWorld&) = delete;
    BenchDrivingWorld& operator=(const BenchDrivingWorld&) = delete;

    /// One world step as the in-game state runs it: the controls, the vehicles' step, the physics
    /// step and the vehicles' read-back.
    void Step(const VehicleControlRecord& controls)
    {
        for (VehicleBody* car : m_cars)
            car->ApplyControls(controls);
        KeepResult(m_base.m_system->Step());
        m_base.m_world->Step(0.0f);
        m_base.m_system->RefreshAll();
    }

    BenchRealVehicleTypes m_types;
    BenchVehicleSystem m_base;
    std::vector<VehicleBody*> m_cars;
};

void BM_ThirtyTwoCarsDrivingOnFlatGround(benchmark::State& state)
{
    // Each iteration: a fresh world, 120 steps of full throttle with a little steering. All 32 cars
    // were made together, so their 1/25 s sub-steps fall in the same world steps: the worst step
    // is one in which every car runs its sub-step.
    constexpr int32_t kSteps = 120;
    using Clock = std::chrono::steady_clock;
    // Each step's time summed over the iterations: the worst step is the step of the 120 with the
    // highest mean, so that a stray pause of the host does not count as the game's work.
    std::array<double, kSteps> stepSeconds{};
    int64_t iterations = 0;
    size_t cars = 0;
    float speed = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<BenchDrivingWorld>();
        cars = world->m_cars.size();
        state.ResumeTiming();
        VehicleControlRecord controls;
        controls.m_drive = 1.0f;
        controls.m_steer = 0.2f;
        for (int32_t step = 0; step < kSteps; ++step)
        {
            const Clock::time_point begin = Clock::now();
            world->Step(controls);
            stepSeconds[size_t(step)] += std::chrono::duration<double>(Clock::now() - begin).count();
        }
        ++iterations;
        state.PauseTiming();
        speed = 0.0f;
        for (VehicleBody* car : world->m_cars)
            speed += car->GetDynamics()->GetForwardSpeed() / float(cars);
        world.reset();
        state.ResumeTiming();
    }
    state.counters["cars"] = double(cars);
    state.counters["mean_speed_at_end"] = speed;
    SetStepShareCounters(state, stepSeconds, iterations, kVehicleStepSeconds);
}
BENCHMARK(BM_ThirtyTwoCarsDrivingOnFlatGround)->Unit(benchmark::kMillisecond);
} // namespace
