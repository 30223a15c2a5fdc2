// The wheel effects of 32 cars sliding sideways on tarmac: every car's 1/60 s tick (the rear wheels
// smoke and mark, the exhausts are placed) and the strips' points after the physics step, against the
// stand-in manager's pools (most cars find them empty, as in a crowded street), set against the
// 8.33 ms step; and the light trail's Build of eight entries against copying eight matrices.

#include "bench/KeepResult.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/LightTrailHistory.h"
#include "vehicles/dynamics/CarWheelEffects.h"
#include "effects/manager/PooledVisualEffects.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
constexpr double kWheelFxStepSeconds = 1.0 / 120.0;
constexpr int32_t kWheelFxCars = 32;

CarEffectInput SlidingCar(int32_t car)
{
    CarEffectInput input;
    const float x[] = {-0.8f, -0.8f, 0.8f, 0.8f};
    const float z[] = {1.3f, -1.3f, 1.3f, -1.3f};
    input.m_transform.m_rows[3] = Vector4{float(car) * 5.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        CarWheelEffectInput& wheel = input.m_wheels[slot];
        wheel.m_present = true;
        wheel.m_compression = 0.05f;
        wheel.m_surface = 1;
        wheel.m_point = Vector4{float(car) * 5.0f + x[slot], 0.0f, z[slot], 1.0f};
        wheel.m_contactVelocity = Vector4{10.0f, 0.0f, 0.0f, 0.0f};
        wheel.m_lateralSlip = 3.0f;
    }
    input.m_velocity = Vector4{10.0f, 0.0f, 0.0f, 0.0f};
    input.m_bodySpeed = 10.0f;
    input.m_engineEverStarted = true;
    input.m_engineRunning = true;
    return input;
}

class WheelFxBenchScene
{
public:
    WheelFxBenchScene()
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
        m_manager.Initialise();
        ServiceTable[VisualEffectsManager::kServiceNumber] = &m_manager;
        for (int32_t i = 0; i < kWheelFxCars; ++i)
            m_inputs[i] = SlidingCar(i);
    }
    ~WheelFxBenchScene()
    {
        for (CarWheelEffects& car : m_cars)
            car.ReleaseAll();
        ServiceTable[VisualEffectsManager::kServiceNumber] = nullptr;
    }
    WheelFxBenchScene(const WheelFxBenchScene&) = delete;
    WheelFxBenchScene& operator=(const WheelFxBenchScene&) = delete;

    void Tick()
    {
        const float drops[CarWheelEffects::kWheels] = {};
        for (int32_t i = 0; i < kWheelFxCars; ++i)
        {
            m_cars[i].Tick(m_inputs[i], *m_definition, m_body);
            m_cars[i].LayStrips(m_inputs[i], *m_definition, m_inputs[i].m_transform, drops, true);
            m_inputs[i].m_transform.m_rows[3].z += 0.1f;
        }
    }
    int32_t Held() const { return m_manager.GetLentStripCount(); }

private:
    VehicleDataTestScope m_data;
    VehicleDefinition* m_definition = nullptr;
    PooledVisualEffects m_manager;
    LeastVehicleBody m_body;
    CarWheelEffects m_cars[kWheelFxCars];
    CarEffectInput m_inputs[kWheelFxCars];
};

void BM_WheelEffectsTick32SlidingCars(benchmark::State& state)
{
    WheelFxBenchScene scene;
    for (auto _ : state)
        scene.Tick();
    KeepResult(scene.Held());
    // One tick's time as a share of the step; the tick runs every other step.
    state.counters["vehicles"] = double(kWheelFxCars);
    state.counters["share_of_step_per_tick"] = benchmark::Counter(
        double(state.iterations()) * kWheelFxStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WheelEffectsTick32SlidingCars);

void BM_LightTrailBuildEight(benchmark::State& state)
{
    LightTrailHistory trail;
    trail.SetWidth(0.0f);
    Matrix44 placement = Matrix44::Identity();
    for (int i = 0; i < 9; ++i)
    {
        placement.m_rows[3].z = 0.2f * float(i);   // 12 sub-steps a draw: every entry a blend
        trail.Record(placement, Matrix44::Identity());
    }
    LightTrailEntry entries[LightTrailHistory::kCapacity];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(trail.Build(entries, 0));
        benchmark::ClobberMemory();
    }
    KeepResult(entries[7].m_matrix.m_rows[3].z);
}
BENCHMARK(BM_LightTrailBuildEight);

void BM_CopyEightMatrices(benchmark::State& state)
{
    Matrix44 source[8];
    for (int i = 0; i < 8; ++i)
        source[i].m_rows[3].z = float(i);
    Matrix44 target[8];
    for (auto _ : state)
    {
        std::memcpy(target, source, sizeof(target));
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    KeepResult(target[7].m_rows[3].z);
}
BENCHMARK(BM_CopyEightMatrices);
} // namespace
