// The characters' hot paths on the demo's Now clips: the character manager's drawing of 48
// characters (their poses evaluated live, or shared from the cached poses) against the 16.7 ms
// frame, and the worst world step, the one at phase 0 that updates all 48 of them, against the
// 8.33 ms step. The view is not initialised, so the requests stop at its cull test: the figures are
// the characters' own work. Then their movement and collision: the full contact resolution, the
// player's settle and the burst step of 48 movements and settles over a physics world. Last, the
// proximity list's gather round a point with 40 traffic agents in range. The on-foot controller's own
// step for 48 characters running with the lean, and the burst step with all 48 falling or knocked
// over and probing the ground.
#include "ai/population/traffic/TrafficAgent.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/CharacterWorldProbe.h"
#include "characters/ProximityList.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "bench/BenchNowAnimations.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "bench/KeepResult.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "physics/world/PhysicsWorldHooks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr double kCharacterFrameSeconds = 1.0 / 60.0;
constexpr double kCharacterStepSeconds = 1.0 / 120.0;
constexpr int32_t kAmbientCount = 32;
constexpr int32_t kPlayerListCount = 16;
constexpr int32_t kBenchType = 88;
constexpr int32_t kBenchTypeThen = 56;

/// The animation services with the demo's Now data, the roster with the demo's types resident and
/// the manager with 48 characters standing in lists 0 and 5.
class CharacterScene
{
public:
    /// The earlier era (0) is the one whose clips the clip tables find without a level.
    explicit CharacterScene(int era = 1) : m_animations(era)
    {
        const int32_t type = era == 1 ? kBenchType : kBenchTypeThen;
        m_clock.m_interpolationFraction = 0.5f;
        m_clock.m_worldTickCount = 0;
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
        m_roster.SetEra(era);
        m_roster.OnLoaded(type, 1);
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(m_manager.get());
        m_manager->Initialise();
        for (int32_t i = 0; i < kAmbientCount + kPlayerListCount; ++i)
        {
            CharacterFootSpawn spawn;
            spawn.m_position = Vector4{float(i % 8) * 2.0f, 0.0f, float(i / 8) * 2.0f + 5.0f, 1.0f};
            spawn.m_characterType = type;
            spawn.m_list = i < kAmbientCount ? 5 : 0;
            if (m_manager->SpawnCharacterAt(spawn) == nullptr)
                std::abort();
        }
        m_view.SetFieldOfView(1.3f);
        // One step: they stand breathing, the pose the cached drawing shares.
        m_manager->Update();
    }
    ~CharacterScene()
    {
        // The characters give their animation players back before the players' pool goes.
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }
    void SetDrawMode(int32_t mode)
    {
        for (const int32_t list : {0, 5})
            for (int32_t i = 0; i < m_manager->GetList(list).m_count; ++i)
                m_manager->GetList(list).m_characters[i]->SetDrawMode(mode);
    }

    GameClock m_clock{};
    BenchNowAnimations m_animations;
    CharacterModelRoster m_roster;
    std::unique_ptr<CharacterManager> m_manager = std::make_unique<CharacterManager>();
    RenderView m_view{0};
};

void CharacterBudgetShare(benchmark::State& state, double budgetSeconds)
{
    state.counters["share_of_budget"] = benchmark::Counter(double(state.iterations()) * budgetSeconds,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_DrawOf48LiveCharacters(benchmark::State& state)
{
    CharacterScene scene;
    scene.SetDrawMode(1);
    for (auto _ : state)
    {
        scene.m_manager->Draw(scene.m_view);
        ++scene.m_clock.m_worldTickCount;
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetLevelOfDetail());
    }
    CharacterBudgetShare(state, kCharacterFrameSeconds);
}
BENCHMARK(BM_DrawOf48LiveCharacters);

static void BM_DrawOf48CachedCharacters(benchmark::State& state)
{
    CharacterScene scene;
    scene.SetDrawMode(3);
    for (auto _ : state)
    {
        scene.m_manager->Draw(scene.m_view);
        ++scene.m_clock.m_worldTickCount;
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetLevelOfDetail());
    }
    CharacterBudgetShare(state, kCharacterFrameSeconds);
}
BENCHMARK(BM_DrawOf48CachedCharacters);

static void BM_WorstWorldStepOf48Updates(benchmark::State& state)
{
    CharacterScene scene;
    for (auto _ : state)
    {
        // No game world: every step is phase 0, the step on which all of them update.
        scene.m_manager->Update();
        scene.m_clock.m_worldTickCount += 4;
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetState());
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_WorstWorldStepOf48Updates);

// --- Movement and collision ------------------------------------------------------------------------

namespace
{
/// Flat ground at height 0 for the probes' rays and capsules.
void FlatBenchGround(const Vector4& /*point*/, GroundSample& out)
{
    out.m_normal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    out.m_height = 0.0f;
    out.m_surface = 1;
}

/// The character scene with a physics world of flat ground current, so that the settles probe it.
class SettleScene : public CharacterScene
{
public:
    explicit SettleScene(int era = 1) : CharacterScene(era) { m_physics.Get()->SetGroundCallback(&FlatBenchGround); }
    Character& Player() const { return *m_manager->GetList(0).m_characters[0]; }

    ScopedPhysicsWorld m_physics;
};
} // namespace

static void BM_ResolveContactsWithTenContacts(benchmark::State& state)
{
    CharacterScene scene;
    Character& character = *scene.m_manager->GetList(5).m_characters[0];
    CharacterProbeScratch& scratch = CharacterProbeScratch::Get();
    WorldProbeRecord record;
    record.m_capsuleCentre = Vector4{0.0f, 1.05f, 5.0f, 0.0f};
    record.m_ray.m_origin = Vector4{0.0f, 0.3f, 5.0f, 0.0f};
    record.m_ray.m_length = 100.0f;
    WorldProbeResult result;
    for (auto _ : state)
    {
        character.GetBody().m_previousMatrix.m_rows[3] = Vector4{0.0f, 0.0f, 5.0f, 1.0f};
        character.GetBody().m_worldMatrix.m_rows[3] = Vector4{0.05f, 0.0f, 5.1f, 1.0f};
        for (int32_t i = 0; i < CharacterProbeScratch::kContacts; ++i)
        {
            const float angle = float(i) * 0.6283185f;
            Vector4 normal{-std::cos(angle), i % 3 == 0 ? 0.3f : 0.0f, -std::sin(angle), 0.0f};
            normal.SetNormalised3();
            scratch.m_contacts[i] = ProbeContact{{0.0f, 0.5f, 5.0f, 1.0f}, normal, nullptr, nullptr};
        }
        result.m_contacts = scratch.m_contacts;
        result.m_contactCount = CharacterProbeScratch::kContacts;
        result.m_groundRay.m_hit.m_status = 1;
        Vector4 position;
        Vector4 velocity;
        KeepResult(ResolveContacts(scratch, character, record, result, true, &position, &velocity));
        KeepResult(position.x);
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_ResolveContactsWithTenContacts);

static void BM_PlayerSettleOnFlatGround(benchmark::State& state)
{
    SettleScene scene;
    Character& player = scene.Player();
    for (auto _ : state)
    {
        player.GetBody().m_previousMatrix.m_rows[3] = Vector4{0.0f, 0.0f, 5.0f, 1.0f};
        player.GetBody().m_worldMatrix.m_rows[3] = Vector4{0.05f, 0.0f, 5.1f, 1.0f};
        player.SettlePlayer();
        KeepResult(player.GetBody().m_worldMatrix.m_rows[3].x);
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_PlayerSettleOnFlatGround);

static void BM_BurstStepOf48MovementsAndSettles(benchmark::State& state)
{
    SettleScene scene;
    for (const int32_t list : {0, 5})
        for (int32_t i = 0; i < scene.m_manager->GetList(list).m_count; ++i)
            scene.m_manager->GetList(list).m_characters[i]->GetBody().m_extraVelocity =
                Vector4{0.3f, 0.0f, (i % 2 == 0) ? 0.2f : -0.2f, 0.0f};
    for (auto _ : state)
    {
        scene.m_manager->Update();
        scene.m_clock.m_worldTickCount += 4;
        KeepResult(scene.m_manager->GetList(0).m_characters[0]->GetBody().m_worldMatrix.m_rows[3].x);
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_BurstStepOf48MovementsAndSettles);

// --- The on-foot controller ------------------------------------------------------------------------

static void BM_OnFootUpdateOf48MovingWithLean(benchmark::State& state)
{
    // The earlier era's clips: the locomotion blend and the lean play them.
    SettleScene scene(0);
    if (scene.m_manager->GetList(0).m_characters[0]->GetBody().m_onFoot.GetRunSpeed() <= 0.0f)
        std::abort();
    // They run round a circle, so that the facing keeps turning and the lean keeps working.
    int32_t step = 0;
    for (auto _ : state)
    {
        const float angle = float(step++) * 0.2f;
        const Vector4 desired{5.0f * std::sin(angle), 0.0f, 5.0f * std::cos(angle), 0.0f};
        for (const int32_t list : {0, 5})
            for (int32_t i = 0; i < scene.m_manager->GetList(list).m_count; ++i)
            {
                Character& character = *scene.m_manager->GetList(list).m_characters[i];
                character.GetBody().m_moveDirection = desired;
                character.GetBody().m_onFoot.Update();
            }
        KeepResult(scene.m_manager->GetList(0).m_characters[0]->GetBody().m_onFoot.GetLean());
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_OnFootUpdateOf48MovingWithLean);

static void BM_OnFootUpdateOf48ArmedAndAiming(benchmark::State& state)
{
    SettleScene scene(0);
    const Weapon pistol(FixedWeaponDefinition(2), 70, 7, false, 0);
    for (const int32_t list : {0, 5})
        for (int32_t i = 0; i < scene.m_manager->GetList(list).m_count; ++i)
            scene.m_manager->GetList(list).m_characters[i]->SetHeldWeapon(&pistol);
    // Every step they aim; every fourth they fire, with the clip kept full so that each shot
    // recoils.
    int32_t step = 0;
    for (auto _ : state)
    {
        const bool fire = (step++ % 4) == 0;
        for (const int32_t list : {0, 5})
            for (int32_t i = 0; i < scene.m_manager->GetList(list).m_count; ++i)
            {
                Character& character = *scene.m_manager->GetList(list).m_characters[i];
                CharacterBody& body = character.GetBody();
                body.m_heldWeapon.SetRoundsInClip(7);
                character.RequestWeaponOut();
                character.RequestAim();
                if (fire)
                    character.RequestFireAt(0, 1.0f, 0.0f);
                body.m_onFoot.Update();
                body.m_aimRequest = false;
                body.m_weaponOutRequest = false;
                body.m_fireRequest = false;
            }
        KeepResult(scene.m_manager->GetList(0).m_characters[0]->GetBody().m_onFoot.GetFullBodyMode());
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_OnFootUpdateOf48ArmedAndAiming);

static void BM_BurstStepOf48InFallsAndKnockOvers(benchmark::State& state)
{
    SettleScene scene(0);
    for (auto _ : state)
    {
        // Every one still on its feet is knocked over or sent falling again, half each way.
        for (const int32_t list : {0, 5})
            for (int32_t i = 0; i < scene.m_manager->GetList(list).m_count; ++i)
            {
                Character& character = *scene.m_manager->GetList(list).m_characters[i];
                OnFootAnimController& controller = character.GetBody().m_onFoot;
                const int32_t mode = controller.GetFullBodyMode();
                if (mode >= EFullBodyMode_VerticalFall && mode <= EFullBodyMode_KnockedLand)
                    continue;
                character.GetBody().m_health = 1.0f;
                character.GetBody().m_worldMatrix.m_rows[3].y = 2.0f;
                if (i % 2 == 0)
                    controller.EnterKnockedOver(Vector4{1.0f, 0.0f, 0.5f, 0.0f}, Vector4{}, nullptr);
                else
                    controller.SetVerticalFallMode(true, true);
            }
        scene.m_manager->Update();
        scene.m_clock.m_worldTickCount += 4;
        KeepResult(scene.m_manager->GetList(5).m_characters[0]->GetBody().m_worldMatrix.m_rows[3].y);
    }
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_BurstStepOf48InFallsAndKnockOvers);

namespace
{
/// The traffic as the proximity list reads it: 40 virtual agents round the origin.
class FortyAgentTraffic final : public TrafficPopulationService
{
public:
    static constexpr uint32_t kAgents = 40;

    FortyAgentTraffic()
    {
        for (uint32_t i = 0; i < kAgents; ++i)
        {
            const float angle = float(i) * 0.157f;
            m_agents[i].emplace(i + 1u, 0u);
            m_agents[i]->Initialise(nullptr, nullptr,
                                    Vector4{30.0f * std::cos(angle), 0.0f, 30.0f * std::sin(angle), 1.0f},
                                    Vector4{1.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f},
                                    Vector4{0.0f, 0.0f, 1.0f, 0.0f}, Vector4{}, 0u, false, false, false);
        }
    }
    uint32_t GetAgentCount() const override { return kAgents; }
    TargetableObject* GetAgent(uint32_t n) override { return &*m_agents[n]; }

private:
    std::optional<TrafficAgent> m_agents[kAgents];
};
} // namespace

static void BM_GatherNearOverFortyTrafficAgents(benchmark::State& state)
{
    FortyAgentTraffic traffic;
    ProximityList list;
    ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&traffic);
    uint32_t gathered = 0;
    for (auto _ : state)
    {
        gathered = list.GatherNear(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 50.0f);
        KeepResult(gathered);
    }
    ServiceTable[EWorldService_TrafficPopulation] = nullptr;
    if (gathered != ProximityListService::kRecordCount)
        state.SkipWithError("the 40 agents did not fill the 32 records");
    CharacterBudgetShare(state, kCharacterStepSeconds);
}
BENCHMARK(BM_GatherNearOverFortyTrafficAgents);
