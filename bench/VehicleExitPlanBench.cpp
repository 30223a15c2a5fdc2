// Planning a character's way out of a car against the 8.33 ms step: the plan for the wheel seat of
// a car whose ways out fail on both sides (both seats' paths probed), and a car on its side whose
// driver's side lies on the ground, so that the plan takes the passenger's door, whose seat is
// taken, and the side exit turned by 60° is planned (what getting out runs before it decides).
#include "bench/BenchNowAnimations.h"
#include "bench/BenchVehicleSystem.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsBody.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr double kPlanStepSeconds = 1.0 / 120.0;
constexpr int32_t kPersonType = 88;
constexpr float kSideYaw = -1.0471976f;

/// The services, a car with a character at the wheel and one beside it, rolled by the angle about
/// its forward axis.
class ExitScene
{
public:
    explicit ExitScene(float roll)
    {
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
        m_roster.SetEra(1);
        m_roster.OnLoaded(kPersonType, 1);
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
        uint32_t model = BenchVehicleSystem::kModel;
        m_car = m_vehicles.m_system->SpawnVehicle(model, Vector4{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, true, false, false);
        if (m_car == nullptr || m_car->GetDynamics() == nullptr || m_car->GetDynamics()->GetPhysicsBody() == nullptr)
            std::abort();
        m_car->GetDynamics()->GetPhysicsBody()->SetOrientation(
            Quaternion::FromAxisAngle(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, roll));
        for (const int32_t seat : {0, 1})
        {
            CharacterSeatSpawn spawn;
            spawn.m_vehicle = m_car;
            spawn.m_characterType = kPersonType;
            spawn.m_list = seat;
            spawn.m_seatType = seat;
            spawn.m_seatState = 4;
            spawn.m_seatPose = 1;
            m_seated[seat] = m_manager->SpawnCharacter(spawn);
            if (m_seated[seat] == nullptr)
                std::abort();
        }
    }
    ~ExitScene()
    {
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }
    ExitScene(const ExitScene&) = delete;
    ExitScene& operator=(const ExitScene&) = delete;

    GameClock m_clock{};
    BenchVehicleSystem m_vehicles;
    BenchNowAnimations m_animations;
    CharacterModelRoster m_roster;
    std::unique_ptr<CharacterManager> m_manager = std::make_unique<CharacterManager>();
    VehicleBody* m_car = nullptr;
    Character* m_seated[2] = {};
};

void ShareOfStep(benchmark::State& state)
{
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kPlanStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanApproachWithBothDoorsFailing(benchmark::State& state)
{
    // Upright over no ground: both seats' paths find nothing to stand on.
    ExitScene scene(0.0f);
    CarRideController& ride = scene.m_seated[0]->GetBody().m_carRide;
    for (auto _ : state)
    {
        ApproachPath path;
        path.m_attitude = EVehicleAttitude_None;
        const int32_t seat = ride.PlanApproach(path);
        if (seat != -1)
            std::abort();
        KeepResult(path.m_groundUp.y);
    }
    ShareOfStep(state);
}
BENCHMARK(BM_PlanApproachWithBothDoorsFailing);

void BM_LeavingPlanWithTheSideExit(benchmark::State& state)
{
    // On its side with the driver's side down: the passenger's door is planned, its seat is taken.
    ExitScene scene(-1.5707964f);
    CarRideController& ride = scene.m_seated[0]->GetBody().m_carRide;
    for (auto _ : state)
    {
        ApproachPath path;
        path.m_attitude = EVehicleAttitude_None;
        const int32_t seat = ride.PlanApproach(path);
        if (seat != 1 || path.m_attitude != EVehicleAttitude_OnSide || ride.IsSeatFree(seat))
            std::abort();
        ApproachPath side = path;
        KeepResult(CarRideController::PlanSideExit(scene.m_car, 0, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, path.m_groundUp,
                                                   kSideYaw, side)
                       ? side.m_standPoint.x
                       : 0.0f);
    }
    ShareOfStep(state);
}
BENCHMARK(BM_LeavingPlanWithTheSideExit);
} // namespace
