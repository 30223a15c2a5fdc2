// The vehicle AI manager's step with five AIs at the wheel of cars on the demo ring's south road,
// each planning its way to a point on the east side over the ring's export and the demo start
// region's navigation map. One iteration is 50 world steps, in which every AI plans, follows and
// drives in turn; the counters give the mean step and the steps where road planning, path
// following and driving coincide (the rotation's first step of every ten), against the 8.33 ms of
// a world step at 120 Hz.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "bench/DemoRingExport.h"
#include "bench/DemoStartRegionMap.h"
#include "bench/KeepResult.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "world/RoadNetworkAccess.h"
#include "world/WorldServiceIds.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int kAis = 5;
constexpr int kChannel = 2;
constexpr int kStepsPerIteration = 50;
constexpr double kStepMicroseconds = 8333.0;
constexpr float kStepSeconds = 1.0f / 120.0f;

/// A car that rolls along its heading at the speed it was given, one world step each time it is
/// moved, and takes whatever controls it is handed.
class RollingCar final : public LeastVehicleBody
{
public:
    RollingCar(float x, float z, float heading, float speed) : m_position{x, 0.0f, z, 1.0f}, m_heading(heading)
    {
        m_velocity = Vector4{std::sin(heading) * speed, 0.0f, std::cos(heading) * speed, 0.0f};
    }
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetSpeed() const override { return m_velocity.Length3(); }
    float GetHeading() const override { return m_heading; }
    void ApplyControls(const VehicleControlRecord& controls) override { m_steer += controls.m_steer; }
    void Move() { m_position = m_position.Add(m_velocity.Scale3(kStepSeconds)); }
    float GetSteerSum() const { return m_steer; }

private:
    Vector4 m_position;
    Vector4 m_velocity;
    float m_heading;
    float m_steer = 0.0f;
};

class Driver final : public IdleCharacter
{
public:
    explicit Driver(VehicleBody* vehicle) : m_vehicle(vehicle) {}
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }

private:
    VehicleBody* m_vehicle;
};

/// The ring's export installed as the level's road network.
class RingAccess final : public RoadNetworkAccess
{
public:
    explicit RingAccess(RoadNetwork* network) : m_network(network) { Install(this); }
    ~RingAccess() override { Install(nullptr); }
    RoadNetwork* Get() override { return m_network; }

private:
    RoadNetwork* m_network;
};

/// The demo start region's navigation map (region 7) bound in slot 9 of the map service.
class StartRegionMaps
{
public:
    StartRegionMaps() : m_entry(DemoStartRegionEntry())
    {
        if (m_entry.empty())
            return;
        BindNavMapEntry(m_entry, m_maps.GetSlots()[9]);
        ServiceTable[EService_GebrChunkManager] = static_cast<ChunkManager*>(&m_maps);
        m_ready = true;
    }
    ~StartRegionMaps() { ServiceTable[EService_GebrChunkManager] = nullptr; }
    bool IsReady() const { return m_ready; }

private:
    GebrChunkManager m_maps;
    std::vector<uint8_t> m_entry;
    bool m_ready = false;
};

void BM_VehicleAiManagerFiveDrivers(benchmark::State& state)
{
    DemoRingExport ring;
    StartRegionMaps maps;
    if (!ring.IsReady() || !maps.IsReady())
    {
        state.SkipWithError("the demo ring or the start region's map could not be built");
        return;
    }
    RoadNetwork::SetCurrent(&ring.Get());
    RingAccess access(&ring.Get());
    ObjectPool::Reserve(EWorldPool_VehicleAi, kAis);
    ObjectPool::Reserve(EWorldPool_VehicleAiGroup, kAis);
    {
        VehicleAiManagerService manager;
        manager.Reset();
        std::vector<std::unique_ptr<RollingCar>> cars;
        std::vector<std::unique_ptr<Driver>> drivers;
        std::array<AiControlRecord, kAis> records{};
        std::array<AiPursuitTargetRef, kAis> targets{};
        for (int i = 0; i < kAis; ++i)
        {
            // Eastbound on the south road's lane, 20 m apart round the start, at 12 m/s.
            cars.push_back(std::make_unique<RollingCar>(-40.0f + 20.0f * float(i), -419.5f, 1.5707964f, 12.0f));
            drivers.push_back(std::make_unique<Driver>(cars.back().get()));
            records[i].BindCharacter(drivers.back().get());
            records[i].m_speed = 20.0f;
            targets[i].SetPoint(Vector4{424.0f, 0.0f, 300.0f - 10.0f * float(i), 1.0f});
            manager.RegisterVehicle(&records[i], kChannel);
            manager.SetPursuit(&records[i], &targets[i], kChannel);
        }

        double meanSum = 0.0;
        double coincidingSum = 0.0;
        double coincidingSteps = 0.0;
        for (auto _ : state)
        {
            for (int step = 0; step < kStepsPerIteration; ++step)
            {
                for (auto& car : cars)
                    car->Move();
                const bool coinciding = manager.GetStepCounter() == 0;
                const auto start = std::chrono::steady_clock::now();
                manager.Update();
                const double micros =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                meanSum += micros;
                if (coinciding)
                {
                    coincidingSum += micros;
                    coincidingSteps += 1.0;
                }
            }
            // Back to their starts, so every iteration drives the same stretch.
            for (int i = 0; i < kAis; ++i)
                *cars[i] = RollingCar(-40.0f + 20.0f * float(i), -419.5f, 1.5707964f, 12.0f);
            KeepResult(cars[0]->GetSteerSum());
        }
        const double steps = double(state.iterations()) * kStepsPerIteration;
        state.counters["meanStepUs"] = meanSum / steps;
        state.counters["meanShare%"] = 100.0 * meanSum / steps / kStepMicroseconds;
        state.counters["coincidingStepUs"] = coincidingSteps > 0.0 ? coincidingSum / coincidingSteps : 0.0;
        state.counters["coincidingShare%"] =
            coincidingSteps > 0.0 ? 100.0 * coincidingSum / coincidingSteps / kStepMicroseconds : 0.0;
        double ais = 0.0;
        for (AiControlRecord& record : records)
            ais += manager.FindAiOfVehicle(&record, kChannel) != nullptr ? 1.0 : 0.0;
        state.counters["ais"] = ais;
        manager.ReleaseAll();
    }
    ObjectPool::Release(EWorldPool_VehicleAiGroup);
    ObjectPool::Release(EWorldPool_VehicleAi);
    RoadNetwork::SetCurrent(nullptr);
}
BENCHMARK(BM_VehicleAiManagerFiveDrivers)->Unit(benchmark::kMicrosecond);
} // namespace
