// The attached placement of 48 seated characters against the 8.33 ms step: two to a car in 24 of
// the demo's cars as the game makes them (the standard vehicle on car dynamics), each taking one
// attached movement step (its matrix from the car's, the root motion and the ground lift), as on a
// step where every seated character moves; the same characters' car ride controllers; and the
// bike ride controllers of 16 riders on moving demo motorbikes.
#include "bench/BenchNowAnimations.h"
#include "bench/BenchVehicleSystem.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/VehicleSetupRecord.h"
#include "vehicles/bodies/VehicleBody.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double kSeatedStepSeconds = 1.0 / 120.0;
constexpr float kAttachedStep = 1.0f / 30.0f;
constexpr int32_t kColumns = 6;
constexpr float kCarSpacing = 8.0f;
constexpr int32_t kSeatedType = 88;
/// Drivers and front passengers go to two of the manager's lists of 32.
constexpr int32_t kDriverList = 5;
constexpr int32_t kPassengerList = 1;

/// How the riders' vehicles stand: a grid of `count` vehicles of the bench model, each with
/// characters in the given seats, moving forward at `speed` (set once; nothing steps the physics).
struct SeatedLayout
{
    int32_t m_count = 0;
    std::vector<int32_t> m_seats;
    float m_speed = 0.0f;
};

/// The animation services, the roster, the manager and the vehicle system with the layout's
/// vehicles, each with its seated characters.
class SeatedScene
{
public:
    SeatedScene(std::unique_ptr<BenchVehicleSystem> vehicles, const SeatedLayout& layout)
        : m_vehicles(std::move(vehicles))
    {
        m_clock.m_interpolationFraction = 0.5f;
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
        m_roster.SetEra(1);
        m_roster.OnLoaded(kSeatedType, 1);
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
        for (int32_t i = 0; i < layout.m_count; ++i)
        {
            const Vector4 place{kCarSpacing * float(i % kColumns), 0.0f, kCarSpacing * float(i / kColumns), 1.0f};
            uint32_t model = m_vehicles->m_modelId;
            const float heading = 0.3f * float(i);
            VehicleBody* const vehicle = m_vehicles->m_system->SpawnVehicle(model, place, heading, true, false, false);
            if (vehicle == nullptr)
                std::abort();
            if (layout.m_speed > 0.0f)
                SetMoving(*vehicle, place, heading, layout.m_speed);
            for (const int32_t seat : layout.m_seats)
                m_seated.push_back(Seat(*vehicle, seat));
        }
    }
    ~SeatedScene()
    {
        m_seated.clear();
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }
    SeatedScene(const SeatedScene&) = delete;
    SeatedScene& operator=(const SeatedScene&) = delete;

    GameClock m_clock{};
    std::unique_ptr<BenchVehicleSystem> m_vehicles;
    BenchNowAnimations m_animations;
    CharacterModelRoster m_roster;
    std::unique_ptr<CharacterManager> m_manager = std::make_unique<CharacterManager>();
    std::vector<Character*> m_seated;

private:
    Character* Seat(VehicleBody& vehicle, int32_t seat)
    {
        CharacterSeatSpawn spawn;
        spawn.m_vehicle = &vehicle;
        spawn.m_characterType = kSeatedType;
        spawn.m_list = seat == 0 ? kDriverList : kPassengerList;
        spawn.m_seatType = seat;
        spawn.m_seatState = 4;
        spawn.m_seatPose = 1;
        Character* const seated = m_manager->SpawnCharacter(spawn);
        if (seated == nullptr || seated->GetCurrentVehicle() != &vehicle)
            std::abort();
        return seated;
    }

    static void SetMoving(VehicleBody& vehicle, const Vector4& place, float heading, float speed)
    {
        const Vector4 forward{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        Matrix33 rows;
        rows.m_rows[0] = {forward.z, 0.0f, -forward.x, 0.0f};
        rows.m_rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
        rows.m_rows[2] = forward;
        VehicleSetupRecord setup;
        setup.SetOrientation(Quaternion::FromMatrix33(rows));
        setup.SetPosition(place);
        setup.SetLinearVelocity(forward.Scale3(speed));
        vehicle.AsMotionSetup().ApplySetup(setup);
    }
};

/// 48 characters two to a car in 24 of the demo's cars, standing.
SeatedScene SeatedInCars()
{
    return SeatedScene(std::make_unique<BenchVehicleSystem>(), SeatedLayout{24, {0, 1}, 0.0f});
}

void BM_AttachedStepOf48SeatedCharacters(benchmark::State& state)
{
    SeatedScene scene = SeatedInCars();
    for (auto _ : state)
    {
        for (Character* const seated : scene.m_seated)
            seated->MoveAttached(kAttachedStep);
        KeepResult(scene.m_seated.back()->GetBody().m_worldMatrix.m_rows[3].x);
    }
    state.counters["seated"] = double(scene.m_seated.size());
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kSeatedStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttachedStepOf48SeatedCharacters);

/// The car ride controllers of the 48 seated characters, each taking one character step (the seated
/// poses following the steering, the fidgets, jolts and door timers) with its animation player.
void BM_CarRideStepOf48SeatedCharacters(benchmark::State& state)
{
    SeatedScene scene = SeatedInCars();
    for (auto _ : state)
    {
        for (Character* const seated : scene.m_seated)
        {
            CharacterBody& body = seated->GetBody();
            body.m_carRide.Update(kAttachedStep);
            body.m_animationPlayer->Update();
        }
        KeepResult(scene.m_seated.back()->GetBody().m_carRide.GetMode());
    }
    state.counters["seated"] = double(scene.m_seated.size());
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kSeatedStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CarRideStepOf48SeatedCharacters);
} // namespace

namespace
{
/// The demo motorbike's rider, moving at this speed, rides (above 1.01 m/s the bike is ridden).
constexpr float kRidingSpeed = 12.0f;
constexpr int32_t kBikes = 16;

/// The bike ride controllers of 16 riders on demo motorbikes moving at 12 m/s, each taking one
/// character step (the riding pose from lean and steering, the knock-off watch, the aim blend) with
/// its animation player: the worst step is every rider's.
void BM_BikeRideStepOf16Riders(benchmark::State& state)
{
    SeatedScene scene(std::make_unique<BenchVehicleSystem>(DemoVehicleData::kDemoBike,
                                                           DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike),
                                                           BenchVehicleSystem::kMotorbikeClass),
                      SeatedLayout{kBikes, {0}, kRidingSpeed});
    for (auto _ : state)
    {
        for (Character* const rider : scene.m_seated)
        {
            CharacterBody& body = rider->GetBody();
            body.m_bikeRide.Update(kAttachedStep);
            body.m_animationPlayer->Update();
        }
        KeepResult(scene.m_seated.back()->GetBody().m_bikeRide.GetFullBodyMode());
    }
    int32_t riding = 0;
    for (Character* const rider : scene.m_seated)
        riding += rider->GetBody().m_bikeRide.GetFullBodyMode() >= 2 ? 1 : 0;
    state.counters["riders"] = double(scene.m_seated.size());
    state.counters["riding"] = double(riding);
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) * kSeatedStepSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BikeRideStepOf16Riders);
} // namespace
