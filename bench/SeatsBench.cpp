// The seat and entry queries set against the 8.33 ms step: the free standing spot search when no cell
// of its 440 is free, and the choice of a vehicle to enter over 40 offered demo cars.

#include "ai/pursuit/manager/MissionVehicleProviderService.h"
#include "bench/BenchWorld.h"
#include "bench/KeepResult.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicle_use/StandingSpots.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kSeatsStepSeconds = 1.0 / 120.0;
constexpr int32_t kOfferedCars = 40;
constexpr float kCarSpacing = 6.0f;

void SetStepShare(benchmark::State& state)
{
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kSeatsStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FreeStandingSpotWithNoFreeCell(benchmark::State& state)
{
    // No ground under any cell: each of the 440 candidates is tried and refused.
    BenchWorld world;
    for (auto _ : state)
    {
        Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
        KeepResult(FindFreeStandingSpot(point));
    }
    SetStepShare(state);
}
BENCHMARK(BM_FreeStandingSpotWithNoFreeCell);

/// 40 demo cars in rows of eight, offered as the missions' vehicles behind service 111.
class OfferedCarsScene
{
public:
    OfferedCarsScene()
    {
        using namespace DemoVehicleData;
        m_data.SetRows({kVehicles[0]});
        VehicleDefinition& definition = m_data.Initialise(CarModel(kPlayerCarNow));
        ServiceTable[EWorldService_MissionVehicleProvider] = &m_missions;
        RegisterService(&CreateOnHeap<AllVehiclesProvider>, EWorldService_AllVehiclesProvider);
        CreateVehicleProvider();
        for (int32_t i = 0; i < kOfferedCars; ++i)
        {
            PhysicsBody* body = nullptr;
            const Vector4 at{kCarSpacing * float(i % 8), 0.5f, kCarSpacing * float(i / 8), 1.0f};
            m_world.Get()->AddBody(definition.GetCollisionShape(), at, Quaternion::Identity(), body);
            m_dynamics[i].m_body = body;
            m_vehicles[i].InitialiseBare(&m_dynamics[i], &definition);
            m_missions.Add(&m_vehicles[i], this);
        }
    }
    ~OfferedCarsScene()
    {
        ReleaseVehicleProvider();
        ServiceTable[EWorldService_MissionVehicleProvider] = nullptr;
    }

private:
    VehicleDataTestScope m_data;
    BenchWorld m_world;
    MissionVehicleProviderService m_missions;
    StandardVehicleTestDynamics m_dynamics[kOfferedCars];
    StandardVehicle m_vehicles[kOfferedCars];
};

void BM_VehicleToEnterOverFortyOfferedCars(benchmark::State& state)
{
    OfferedCarsScene scene;
    // Beside the +x door of a car in the middle of the rows.
    const PlacedIdleCharacter someone({kCarSpacing * 3.0f + 1.9f, 0.0f, kCarSpacing * 2.0f + 0.2f, 1.0f});
    VehicleEntryChoice choice;
    for (auto _ : state)
    {
        choice = FindVehicleToEnter(&someone, false, true, true, true);
        KeepResult(choice.m_seatType);
    }
    state.counters["seat_type"] = double(choice.m_seatType);
    SetStepShare(state);
}
BENCHMARK(BM_VehicleToEnterOverFortyOfferedCars);
} // namespace
