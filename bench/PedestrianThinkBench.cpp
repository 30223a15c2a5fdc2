// The pedestrians' hot paths as fractions of the 8.33 ms world step ("step_share"): the think of 8
// group-2 pedestrians among 80 obstacles (31 other pedestrians, 48 characters of the on-foot AI and
// the player), and the manager's update on an 8th step, when every pass runs, with 32 pedestrians.
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/GameWorld.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Builds one crowded street and times two pieces of pedestrian work on it with a steady clock,
// then divides the mean time by the step length. The Street fixture puts its clock and world in
// the service table, creates the manager, gives it the first 32 walkers and hands the other 48 to
// the global on-foot AI. Both benchmarks build the street once, before their loop. Since the table
// and that AI are global, two streets must not be alive together.
constexpr double kStepSeconds = 1.0 / 120.0;
constexpr int kPedestrians = 32;
constexpr int kOnFoot = 48;
constexpr int kFirstGroup = 8;

/// Someone walking a street: at a place, heading along it at walking pace.
class StreetWalker final : public IdleCharacter
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHeading() const override { return m_heading; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetSpeedThresholdA() const override { return 1.5f; }
    float GetSpeedThresholdB() const override { return 3.0f; }
    float GetSpeedThresholdC() const override { return 5.0f; }
    void GetAimReference(TargetRef*& out) const override { out = &m_target; }
    int32_t GetList() const override { return 1; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_heading = 0.0f;
    // Mutable because the const getter above hands out a writable pointer to it.
    mutable TargetRef m_target;
};

// The player and its character answer from one stored position, so they cannot disagree about
// where the player stands.
class WalkerPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    void GetPosition(Vector4& out) const override { out = m_character.m_position; }
    StreetWalker m_character;
};

/// A street 40 m long along +z with 32 pedestrians both ways and 48 more people on foot near.
struct Street
{
    Street()
    {
        // The clock and the world enter the table before the manager is created and leave it only
        // after the manager is destroyed.
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_player.m_character.m_position = Vector4{1.0f, 0.0f, 20.0f, 1.0f};
        m_world.SetPlayer(&m_player);
        PedestrianManagerService::SetSeedSource([] { return 5u; });
        m_manager = std::make_unique<PedestrianManagerService>();
        m_manager->Initialise();
        m_manager->SetWaitingForTraffic(false);
        // The array never grows, because addresses into it are handed out below and a reallocation
        // would move the walkers.
        m_walkers = std::make_unique<StreetWalker[]>(kPedestrians + kOnFoot);
        for (int i = 0; i < kPedestrians + kOnFoot; ++i)
        {
            StreetWalker& walker = m_walkers[i];
            const bool north = (i % 2) == 0;
            // The remainders give 3 columns and 13 rows, so 39 spots for 80 walkers: walker 14
            // stands at x 0.5, z 15, and walker 39 shares walker 0's spot but walks the other way.
            walker.m_position = Vector4{float(i % 3) * 0.5f - 0.5f, 0.0f, 14.0f + float(i % 13), 1.0f};
            walker.m_heading = north ? 0.0f : 3.14159265f;
            walker.m_velocity = Vector4{0.0f, 0.0f, north ? 1.4f : -1.4f, 0.0f};
            if (i >= kPedestrians)
            {
                OnFootOfficerAi::Global().Track(&walker);
                continue;
            }
            PathShapeStraight* const shape = PathShapeStraight::Create();
            shape->Initialise(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 40.0f, 1.0f});
            Pedestrian* const pedestrian =
                m_manager->CreatePedestrian(&walker, shape, nullptr, 0.0f, north, 0.0f, false);
            pedestrian->SetGroup(i < kFirstGroup ? Pedestrian::kFirstGroup : Pedestrian::kMiddleGroup);
            // Kept in creation order, so indices 0 to 7 are exactly the first-group pedestrians
            // that the think benchmark reads.
            m_pedestrians.push_back(pedestrian);
        }
    }
    ~Street()
    {
        // The on-foot AI outlives this street, so it is reset while the walkers it was given still
        // exist.
        OnFootOfficerAi::Global().Reset();
        m_manager.reset();
        PedestrianManagerService::SetSeedSource(nullptr);
        ServiceTable[EWorldService_GameWorld] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }

    GameClock m_clock{0.0f, 0};
    GameWorld m_world;
    WalkerPlayer m_player;
    std::unique_ptr<PedestrianManagerService> m_manager;
    std::unique_ptr<StreetWalker[]> m_walkers;
    std::vector<Pedestrian*> m_pedestrians;
};

// Nothing moves between iterations, so each one thinks about the same crowd. The headings are
// summed and kept so that the compiler cannot drop the work.
void BM_ThinkOfEightAmongEighty(benchmark::State& state)
{
    Street street;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        float sum = 0.0f;
        for (int i = 0; i < kFirstGroup; ++i)
        {
            PedestrianThought thought;
            street.m_pedestrians[i]->Think(thought);
            sum += thought.m_heading;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        KeepResult(sum);
    }
    // Mean seconds per iteration over the step length: 0.0833 ms for all eight thinks would give
    // about 0.01.
    state.counters["step_share"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_ThinkOfEightAmongEighty);

// The untimed updates still count in the library's own time column, so step_share is the figure
// that isolates the chosen update.
void BM_EighthStepManagerUpdate(benchmark::State& state)
{
    Street street;
    double seconds = 0.0;
    uint32_t calls = 0;
    for (auto _ : state)
    {
        // Seven ordinary updates, then the 8th, when the hazard, alarm and level-of-detail passes run.
        for (; (calls & 7) != 6; ++calls)
        {
            ++street.m_clock.m_worldTickCount;
            street.m_manager->Update();
        }
        // Takes the count from 6 to 7, so the next iteration runs seven untimed updates, at counts
        // 7 to 13, and timed updates stay eight apart.
        ++calls;
        ++street.m_clock.m_worldTickCount;
        const auto start = std::chrono::steady_clock::now();
        street.m_manager->Update();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        KeepResult(street.m_manager->GetCount());
    }
    state.counters["step_share"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_EighthStepManagerUpdate);
} // namespace
