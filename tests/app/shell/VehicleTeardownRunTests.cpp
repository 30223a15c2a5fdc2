// The game run on the demo tree, ended while a car that no owner releases still stands in the world
// (as a mission's or traffic's car may): the car is removed before the services it uses go, so its
// smoke is given back to a live effects manager and the state record it writes as it goes is made
// from its definition while that is still loaded; nothing is touched after it was freed.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "physics/world/PhysicsWorld.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleStateRecord.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"
#include "effects/manager/PooledVisualEffects.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

namespace
{
constexpr double kTeardownSecondsPerFrame = 1.0 / 60.0;
/// The left-behind car: the parked car's model, beyond the bike on the start's row.
constexpr uint32_t kTeardownCarModel = DemoVehicles::kParkedModel;
constexpr float kTeardownCarOffsetX = -12.0f;
constexpr float kTeardownCarOffsetZ = 8.0f;
/// The game tick in play at which the car's smoke is looked at (a few 30 Hz ticks after it was hurt).
constexpr int32_t kTeardownLookTick = 12;
constexpr uint32_t kTeardownListenerKey = 0x7EA2;
/// What the record's bytes hold before the car writes them.
constexpr uint8_t kTeardownUnwritten = 0xCD;

/// One way the left-behind car is left.
struct TeardownCase
{
    const char* m_name;
    float m_damage;
    bool m_smokes;
    /// The car is given a place for its state record, which it writes when it goes (as a garage's
    /// or a mission's car that comes back later).
    bool m_writesRecord;
};

/// What the run saw of the left-behind car, up to and through the end of the session.
struct TeardownRunSeen
{
    int32_t m_ticksInPlay = 0;
    bool m_spawned = false;
    bool m_smokedInPlay = false;
    int32_t m_removals = 0;
    uint32_t m_removedKey = 0;
    /// At the car's removal (listeners are told before the car is destroyed).
    bool m_effectsLiveAtRemoval = false;
    bool m_definitionHeldAtRemoval = false;
    bool m_physicsLiveAtRemoval = false;
    bool m_weaponFireLiveAtRemoval = false;
    /// The effects manager at its own end.
    bool m_effectsEnded = false;
    int32_t m_bodyEffectsInUseAtEnd = -1;
};

TeardownRunSeen s_teardown;
TeardownCase s_teardownCase{};
std::array<uint8_t, 256> s_teardownRecord{};

/// The demo's effects manager, which notes the body effects still out when it goes.
class TeardownWatchingEffects final : public PooledVisualEffects
{
public:
    ~TeardownWatchingEffects() override
    {
        s_teardown.m_effectsEnded = true;
        s_teardown.m_bodyEffectsInUseAtEnd = GetBodies().GetUsedCount();
    }
};

/// Hears the left-behind car go and notes which of the services it uses are still there.
class TeardownRemovalWatch final : public VehicleRemovalListener
{
public:
    void OnVehicleRemoved(uint32_t key) override
    {
        ++s_teardown.m_removals;
        s_teardown.m_removedKey = key;
        s_teardown.m_effectsLiveAtRemoval =
            !s_teardown.m_effectsEnded &&
            GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager) != nullptr;
        const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
        const VehicleDefinition* const definition =
            cache != nullptr ? cache->GetDefinition(kTeardownCarModel) : nullptr;
        s_teardown.m_definitionHeldAtRemoval = definition != nullptr && definition->GetModelId() == kTeardownCarModel;
        s_teardown.m_physicsLiveAtRemoval = PhysicsWorld::GetCurrent() != nullptr;
        s_teardown.m_weaponFireLiveAtRemoval = GetService<WeaponFire>(EWorldService_WeaponFire) != nullptr;
    }
};

TeardownRemovalWatch s_teardownRemovals;

/// Once the demo's cars stand in play, spawns one more car that nothing releases, hurts it as the
/// case says and looks at its smoke a few ticks later.
class TeardownWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        VehicleSystem* const vehicles = VehicleSystem::Get();
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || vehicles == nullptr ||
            vehicles->GetVehicleCount() < 2)
            return;
        ++s_teardown.m_ticksInPlay;
        if (s_teardown.m_ticksInPlay == 1)
        {
            const Vector4 start = DemoVehicles::StartPosition();
            uint32_t model = kTeardownCarModel;
            m_car = dynamic_cast<StandardVehicle*>(vehicles->SpawnVehicle(
                model, Vector4{start.x + kTeardownCarOffsetX, start.y, start.z + kTeardownCarOffsetZ, 1.0f}, 0.0f, true,
                true, false));
            s_teardown.m_spawned = m_car != nullptr && model == kTeardownCarModel &&
                                   vehicles->AddVehicleListener(&s_teardownRemovals, m_car, kTeardownListenerKey);
            if (m_car != nullptr)
            {
                m_car->SetDamageValues(s_teardownCase.m_damage, 0.0f);
                if (s_teardownCase.m_writesRecord)
                    m_car->SetSetup(nullptr, nullptr, std::span<uint8_t>(s_teardownRecord));
            }
        }
        if (s_teardown.m_ticksInPlay == kTeardownLookTick && m_car != nullptr && s_teardown.m_removals == 0)
        {
            const VehicleBodyEffect* const smoke = m_car->GetBodyEffect();
            s_teardown.m_smokedInPlay = smoke != nullptr && smoke->m_smokeEmitting;
        }
    }

private:
    StandardVehicle* m_car = nullptr;
};

class VehicleTeardownRun : public ::testing::TestWithParam<TeardownCase>
{
};
} // namespace

TEST_P(VehicleTeardownRun, ACarLeftInTheWorldGoesBeforeTheServicesItUses)
{
    s_teardown = TeardownRunSeen{};
    s_teardownCase = GetParam();
    s_teardownRecord.fill(kTeardownUnwritten);
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kTeardownSecondsPerFrame), "60", [] {
        RegisterService(&CreateOnHeap<TeardownWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<TeardownWatchingEffects, VisualEffectsManager>,
                        EWorldService_VisualEffectsManager);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_teardown.m_spawned);
    ASSERT_GE(s_teardown.m_ticksInPlay, kTeardownLookTick);
    EXPECT_EQ(s_teardown.m_smokedInPlay, GetParam().m_smokes);
    // The car was removed once, through the system (its listener told), while the effects manager,
    // its definition, the physics world and the weapon fire it may explode through were all there.
    EXPECT_EQ(s_teardown.m_removals, 1);
    EXPECT_EQ(s_teardown.m_removedKey, kTeardownListenerKey);
    EXPECT_TRUE(s_teardown.m_effectsLiveAtRemoval);
    EXPECT_TRUE(s_teardown.m_definitionHeldAtRemoval);
    EXPECT_TRUE(s_teardown.m_physicsLiveAtRemoval);
    EXPECT_TRUE(s_teardown.m_weaponFireLiveAtRemoval);
    // Its smoke had been given back when the effects manager went.
    EXPECT_TRUE(s_teardown.m_effectsEnded);
    EXPECT_EQ(s_teardown.m_bodyEffectsInUseAtEnd, 0);

    // The record written as the car went: without its motion, its body block at 12 with the
    // damage it had.
    VehicleStateRecord record;
    ASSERT_EQ(ReadVehicleStateRecord(s_teardownRecord, record), GetParam().m_writesRecord);
    if (!GetParam().m_writesRecord)
        return;
    EXPECT_EQ(record.m_header.m_dynamicsOffset, VehicleStateRecordHeader::kAbsent);
    EXPECT_EQ(record.m_header.m_bodyOffset, VehicleStateRecordHeader::kSize);
    EXPECT_FLOAT_EQ(ReadVehicleBodyState(record.m_body).m_damage, GetParam().m_damage);
}

INSTANTIATE_TEST_SUITE_P(LeftCars, VehicleTeardownRun,
                         ::testing::Values(TeardownCase{"Smoking", 0.5f, true, false},
                                           TeardownCase{"WritingItsRecord", 0.2f, false, true}),
                         [](const ::testing::TestParamInfo<TeardownCase>& entry) {
                             return std::string(entry.param.m_name);
                         });
