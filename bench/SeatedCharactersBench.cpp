// The attached placement of 48 seated characters against the 8.33 ms step: two to a car in 24 of
// the demo's cars as the game makes them (the standard vehicle on car dynamics), each taking one
// attached movement step (its matrix from the car's, the root motion and the ground lift), as on a
// step where every seated character moves; and the same characters' car ride controllers.
#include "bench/BenchNowAnimations.h"
#include "bench/BenchVehicleSystem.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double kSeatedStepSeconds = 1.0 / 120.0;
constexpr float kAttachedStep = 1.0f / 30.0f;
constexpr int32_t kCars = 24;
constexpr int32_t kColumns = 6;
constexpr float kCarSpacing = 8.0f;
constexpr int32_t kSeatedType = 88;
/// Drivers and front passengers go to two of the manager's lists of 32.
constexpr int32_t kDriverList = 5;
constexpr int32_t kPassengerList = 1;

/// The animation services, the roster, the manager and the vehicle system with 24 cars, each with a
/// character at the wheel and one beside it.
class SeatedScene
{
public:
    SeatedScene()
    {
        m_clock.m_interpolationFraction = 0.5f;
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
        m_roster.SetEra(1);
        m_roster.OnLoaded(kSeatedType, 1);
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
        for (int32_t i = 0; i < kCars; ++i)
        {
            const Vector4 place{kCarSpacing * float(i % kColumns), 0.0f, kCarSpacing * float(i / kColumns), 1.0f};
            uint32_t model = BenchVehicleSystem::kModel;
            VehicleBody* const car = m_vehicles.m_system->SpawnVehicle(model, place, 0.3f * float(i), true, false, false);
            if (car == nullptr)
                std::abort();
            for (const int32_t seat : {0, 1})
            {
                CharacterSeatSpawn spawn;
                spawn.m_vehicle = car;
                spawn.m_characterType = kSeatedType;
                spawn.m_list = seat == 0 ? kDriverList : kPassengerList;
                spawn.m_seatType = seat;
                spawn.m_seatState = 4;
                spawn.m_seatPose = 1;
                Character* const seated = m_manager->SpawnCharacter(spawn);
                if (seated == nullptr || seated->GetCurrentVehicle() != car)
                    std::abort();
                m_seated.push_back(seated);
            }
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
    BenchVehicleSystem m_vehicles;
    BenchNowAnimations m_animations;
    CharacterModelRoster m_roster;
    std::unique_ptr<CharacterManager> m_manager = std::make_unique<CharacterManager>();
    std::vector<Character*> m_seated;
};

void BM_AttachedStepOf48SeatedCharacters(benchmark::State& state)
{
    SeatedScene scene;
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
    SeatedScene scene;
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
