#pragma once

// The parts test car made to burn, with recording stand-ins for what a vehicle's damage reaches:
// the weapon fire, the effects manager, the vehicle system's generator, the player's rewards and
// the characters in it. For the fire, wheel and wreck tests.
#include "tests/support/characters/IdleCharacter.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/PlayerRewardQuery.h"
#include "core/app/seams/WeaponFire.h"
#include "core/maths/RandomGenerator.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleStateRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace DamageTest
{
/// A table case's name.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& entry)
{
    return entry.param.m_name;
}

/// Handling values the tests set.
inline constexpr int32_t kDamageScaleValue = 139;

/// The weapon fire: records every explosion.
class RecordingWeaponFire final : public WeaponFire
{
public:
    struct Blast
    {
        Vector4 m_centre;
        float m_strength;
        float m_radius;
        uint32_t m_unused;
        uint32_t m_setting;
        const void* m_source;
    };
    void Explode(const Vector4& centre, float strength, float radius, uint32_t unused, uint32_t setting,
                 const void* source) override
    {
        m_blasts.push_back(Blast{centre, strength, radius, unused, setting, source});
    }
    std::vector<Blast> m_blasts;
};

/// The effects manager: a pool of body effects, debris spawns and glass bursts recorded.
class RecordingEffects final : public VisualEffectsManager
{
public:
    /// One spawn as the debris heard it (the size is the speed factor).
    struct DebrisSpawn
    {
        Vector4 m_point;
        Vector4 m_velocity;
        float m_size;
        int32_t m_count;
        bool m_spread;
    };
    class Debris final : public DebrisPieces
    {
    public:
        int32_t Spawn(float x, float y, float z, float vx, float vy, float vz, float speedFactor, int32_t count,
                      bool scatter) override
        {
            m_spawned.push_back(
                DebrisSpawn{{x, y, z, 1.0f}, {vx, vy, vz, 0.0f}, speedFactor, count, scatter});
            return 0;
        }
        std::vector<DebrisSpawn> m_spawned;
    };
    class Burst final : public DetachedPartEffect
    {
    public:
        bool Start(const Vector4& a, const Vector4& /*b*/, const Vector4& /*c*/, const Vector4& /*d*/, float dx,
                   float dy, float dz) override
        {
            m_corners.push_back(a);
            m_directions.push_back(Vector4{dx, dy, dz, 0.0f});
            return true;
        }
        std::vector<Vector4> m_corners;
        std::vector<Vector4> m_directions;
    };

    void AcquireVehicleBodyEffect(EffectOwner* /*owner*/, VehicleBodyEffect** slot) override
    {
        *slot = nullptr;
        if (m_bodyEffectHeld || !m_bodyEffectFree)
            return;
        m_bodyEffectHeld = true;
        ++m_bodyEffectTakes;
        m_bodyEffect = VehicleBodyEffect{};
        *slot = &m_bodyEffect;
    }
    void ReleaseVehicleBodyEffect(VehicleBodyEffect** slot) override
    {
        EXPECT_EQ(*slot, &m_bodyEffect);
        m_bodyEffectHeld = false;
        *slot = nullptr;
    }
    DebrisPieces* GetDebrisPieces() override { return m_hasDebris ? &m_debris : nullptr; }
    DetachedPartEffect* AcquireDetachedPartEffect() override { return &m_burst; }

    VehicleBodyEffect m_bodyEffect;
    bool m_bodyEffectHeld = false;
    bool m_bodyEffectFree = true;
    int32_t m_bodyEffectTakes = 0;
    bool m_hasDebris = true;
    Debris m_debris;
    Burst m_burst;
};

/// The vehicle system's generator: the scripted values first, then a seeded sequence.
class ScriptedRandom final : public VehicleQueryHost
{
public:
    bool IsModelReserved(uint32_t) const override { return false; }
    float NextRandom() override
    {
        ++m_draws;
        if (!m_script.empty())
        {
            const float value = m_script.front();
            m_script.pop_front();
            return value;
        }
        return m_random.NextUnitFloat();
    }
    void PlayRumbleImpulse(int32_t, float) override {}
    void FireShell(const Vector4&, const Vector4&) override {}
    void PlaySoundAt(const Vector4&, int32_t) override {}

    std::deque<float> m_script;
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
    int32_t m_draws = 0;
};

/// The player's rewards: those in the mask are unlocked.
class MaskRewards final : public PlayerRewardQuery
{
public:
    bool IsRewardUnlocked(int reward) const override { return reward >= 0 && reward < 32 && (m_mask >> reward) & 1u; }
    uint32_t m_mask = 0;
};

/// A character that records the vehicle harm it takes.
class HarmRecordingCharacter final : public IdleCharacter
{
public:
    void TakeVehicleHit(float amount, VehicleBody* vehicle) override
    {
        m_amounts.push_back(amount);
        m_vehicles.push_back(vehicle);
    }
    std::vector<float> m_amounts;
    std::vector<VehicleBody*> m_vehicles;
};

/// The parts test car with the explosion switch and explosions allowed; its doors, bonnet and
/// boot are all in use (no paint variants among them).
inline VehicleModelSpec BurningCarModel()
{
    VehicleModelSpec spec = PartsTest::CarModel();
    spec.m_modelFlags = EVehicleModelFlag_Burns | EVehicleModelFlag_ExplosionAllowed;
    for (VehicleModelNodeSpec& node : spec.m_nodes)
        node.m_flagByte = 0;
    return spec;
}

/// The burning test car of a class in a small world, with every recording stand-in in place.
class DamageVehicleFixture : public testing::Test
{
protected:
    explicit DamageVehicleFixture(uint8_t vehicleClass = 1, const VehicleModelSpec& spec = BurningCarModel())
    {
        m_data.SetRows({DemoVehicleData::VehicleRow{DemoVehicleData::kPlayerCarNow, "DamageCar", vehicleClass, 0x02}});
        m_definition = &m_data.Initialise(spec);
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                   Quaternion::Identity(), body),
                  2);
        m_dynamics.m_body = body;
        m_previousHost = SetVehicleQueryHost(&m_random);
        VehicleDamageServices::SetWeaponFire(&m_weapons);
        VehicleDamageServices::SetRewards(&m_rewards);
        VehicleDrawServices::Set({&m_effects, nullptr, nullptr, nullptr});
    }
    ~DamageVehicleFixture() override
    {
        VehicleDrawServices::Reset();
        VehicleDamageServices::SetRewards(nullptr);
        VehicleDamageServices::SetWeaponFire(nullptr);
        SetVehicleQueryHost(m_previousHost);
    }

    void Initialise() { ASSERT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, m_definition)); }
    HandlingBlock& Handling() { return m_definition->GetHandlingForInitialisation(); }
    PhysicsBody* Body() const { return m_dynamics.m_body; }
    /// A world step as the vehicle system runs it.
    void RunStep()
    {
        m_vehicle.Update(0);
        m_vehicle.RefreshAfterPhysics();
    }
    void RunSteps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            RunStep();
    }

    PartsTest::Lender m_lender;
    PartsTest::LenderScope m_lenderScope{&m_lender};
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    StandardVehicleTestDynamics m_dynamics;
    VehicleDefinition* m_definition = nullptr;
    RecordingWeaponFire m_weapons;
    RecordingEffects m_effects;
    ScriptedRandom m_random;
    MaskRewards m_rewards;
    VehicleQueryHost* m_previousHost = nullptr;
    StandardVehicle m_vehicle;
};

/// A stored body block (the body part of a state record).
inline std::vector<uint8_t> StoredRecord(const VehicleBodyState& body)
{
    // The body block, as the vehicle system hands a stored record's body to Initialise.
    std::vector<uint8_t> bytes(body.GetSize());
    EXPECT_EQ(WriteVehicleBodyState(body, bytes), bytes.size());
    return bytes;
}
} // namespace DamageTest
