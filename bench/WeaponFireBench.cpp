// The weapons' hot paths against the 8.33 ms world step: a five-pellet shotgun shot and a type-14
// burst round into a crowd of 48 characters over a physics world with ground, auto-aim's cone
// choice over 32 gathered candidates, and an explosion among the 48 characters.
#include "bench/BenchNowAnimations.h"
#include "bench/KeepResult.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicle_use/weapons/fire/AutoAim.h"
#include "vehicle_use/weapons/fire/WeaponFireService.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr double kWeaponStepSeconds = 1.0 / 120.0;
constexpr int32_t kCrowd = 48;
constexpr int32_t kBenchType = 88;

/// 48 characters standing in rows ahead of the origin on ground, who take no harm, and the
/// weapon definitions and fire.
class WeaponScene
{
public:
    WeaponScene()
    {
        m_clock.m_worldTickCount = 0;
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
        m_roster.SetEra(1);
        m_roster.OnLoaded(kBenchType, 1);
        RayTestGround::Install(*m_physics.Get(), 0.0f);
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
        for (int32_t i = 0; i < kCrowd; ++i)
        {
            CharacterFootSpawn spawn;
            spawn.m_position = Vector4{float(i % 8) * 0.7f - 2.5f, 0.0f, float(i / 8) * 1.5f + 4.0f, 1.0f};
            spawn.m_characterType = kBenchType;
            spawn.m_list = i < 32 ? 5 : 4;
            Character* const character = m_manager->SpawnCharacterAt(spawn);
            if (character == nullptr)
                std::abort();
            character->SetDamageFactor(0.0f);
        }
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
    }
    ~WeaponScene()
    {
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }

    GameClock m_clock{};
    BenchNowAnimations m_animations;
    ScopedPhysicsWorld m_physics;
    CharacterModelRoster m_roster;
    std::unique_ptr<CharacterManager> m_manager = std::make_unique<CharacterManager>();
    WeaponDefinitions m_definitions;
    WeaponFireService m_fire;
};

void WeaponBudgetShare(benchmark::State& state)
{
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kWeaponStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// 32 points in the cone ahead, answered to every gather.
class ConeCandidates final : public ProximityListService
{
public:
    ConeCandidates()
    {
        for (uint32_t i = 0; i < kCount; ++i)
            m_references[i].SetPoint({float(i % 8) - 3.5f, 0.0f, 10.0f + float(i / 8) * 4.0f, 1.0f});
    }
    uint32_t GatherNear(const Vector4&, float) override { return kCount; }
    TargetRef* Entry(uint32_t i) override { return i < kCount ? &m_references[i] : nullptr; }

    static constexpr uint32_t kCount = 32;
    TargetRef m_references[kCount];
};
} // namespace

/// One trigger pull of a weapon of the type, again and again, into the crowd.
static void FireIntoTheCrowd(benchmark::State& state, int32_t weaponType)
{
    WeaponScene scene;
    const Weapon weapon(scene.m_definitions.GetDefinition(weaponType), 0, 8, false, 0);
    for (auto _ : state)
    {
        scene.m_fire.FireShot({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, weapon, nullptr, 0.0f, 0);
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetHealth());
    }
    WeaponBudgetShare(state);
}

static void BM_FivePelletShotAmong48Characters(benchmark::State& state)
{
    FireIntoTheCrowd(state, 5);
}
BENCHMARK(BM_FivePelletShotAmong48Characters);

static void BM_Type14RoundAmong48Characters(benchmark::State& state)
{
    FireIntoTheCrowd(state, 14);
}
BENCHMARK(BM_Type14RoundAmong48Characters);

static void BM_SelectInConeOver32Candidates(benchmark::State& state)
{
    ScopedPhysicsWorld physics;
    RayTestGround::Install(*physics.Get(), 0.0f);
    ConeCandidates candidates;
    ServiceTable[EWorldService_ProximityList] = &candidates;
    const AutoAim aim;
    TargetRef out;
    for (auto _ : state)
    {
        KeepResult(aim.SelectInCone({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, out));
    }
    ServiceTable[EWorldService_ProximityList] = nullptr;
    WeaponBudgetShare(state);
}
BENCHMARK(BM_SelectInConeOver32Candidates);

static void BM_ExplosionAmong48Characters(benchmark::State& state)
{
    WeaponScene scene;
    for (auto _ : state)
    {
        scene.m_fire.Explode({0.0f, 0.5f, 8.0f, 1.0f}, 2.0f, 8.5f, 0, 2, nullptr);
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetHealth());
    }
    WeaponBudgetShare(state);
}
BENCHMARK(BM_ExplosionAmong48Characters);
