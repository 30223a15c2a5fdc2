/*
 * Surrounds one police unit with the services it looks up, so that its flight, props, fire and
 * effects can be checked from plain recorded values. SetUp loads the tables into the props service
 * and the physics world, then publishes every service in the global table; only after that may
 * Make take a unit from the pool and start it. While the unit runs, the recording classes append
 * what it asks for to vectors that a test reads afterwards. TearDown goes the other way: the unit
 * dies while its services still stand, then the slots are emptied and the pool is released.
 */
#pragma once

// The police unit among the services it reaches: the demo city's permanent block (its prop table,
// shapes and look-up table, as the builder writes them) read by a real props service over a real
// physics world, the instance lists, and recording stand-ins for the effects, the light glows,
// weapon fire and the pedestrians. Pool 19 is reserved for the unit.
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/app/seams/WeaponFire.h"
#include "world/seams/MissionProgressTree.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/world/DemoPermanentTables.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A person standing at a point, alive or dead.
class StandingTarget final : public IdleCharacter
{
public:
    explicit StandingTarget(const Vector4& at) : m_at(at) {}
    void GetPosition(Vector4& out) const override { out = m_at; }
    // The centre lies 1 m above the standing point, so a target at height -10 is aimed at as if at
    // -9.
    void GetCentrePoint(Vector4& out) const override { out = Vector4{m_at.x, m_at.y + 1.0f, m_at.z, 1.0f}; }
    bool IsDead() const override { return m_dead; }

    Vector4 m_at;
    bool m_dead = false;
};

// Keeps each glow in the order it was added. The push value is dropped, and nothing empties the
// list between steps, so it grows for as long as the unit runs.
class RecordingGlows final : public LightGlowList
{
public:
    struct Glow
    {
        Vector4 m_position;
        Vector4 m_direction;
        float m_size;
        Vector4 m_colour;
    };
    void Add(const Vector4& position, const Vector4& direction, float size, float /*push*/,
             const Vector4& colour) override
    {
        m_glows.push_back({position, direction, size, colour});
    }
    std::vector<Glow> m_glows;
};

class GlowingEffects final : public VisualEffectsManager
{
public:
    // Hands out the address of a member, so the pointer is good only while this object lives, and
    // the caller must not free it.
    void GetLightGlows(LightGlowList** glows) override { *glows = &m_glows; }
    RecordingGlows m_glows;
};

/// Looping effects by id: a handle stays running until stopped.
class RecordingEffects final : public ParticleEffectLibrary
{
public:
    struct Running
    {
        uint32_t m_id = 0;
        Matrix44 m_at = Matrix44::Identity();
        bool m_running = false;
    };
    ParticleEffectHandle StartLoopingEffect(uint32_t effectId, const Matrix44& at) override
    {
        // The entry goes in first and the handle is made from the new size, so the first effect
        // has serial 1. The instance pointer is that same number cast to a pointer; it is only a
        // mark and must not be followed.
        m_effects.push_back({effectId, at, true});
        return {reinterpret_cast<ParticleEffectInstance*>(m_effects.size()), uint32_t(m_effects.size())};
    }
    bool SetEffectTransform(const ParticleEffectHandle& handle, const Matrix44& at) override
    {
        Running* const effect = Find(handle);
        if (effect == nullptr)
            return false;
        effect->m_at = at;
        return true;
    }
    bool StopEffect(ParticleEffectHandle& handle) override
    {
        // The look-up comes before the reset because Find reads the serial from the handle. The
        // caller's handle is cleared even when nothing was running under it.
        Running* const effect = Find(handle);
        handle = {};
        if (effect == nullptr)
            return false;
        effect->m_running = false;
        return true;
    }
    // Serial n is entry n - 1: with two effects started, serial 2 gives m_effects[1], while 0, 3
    // or a stopped effect gives null. Entries are never erased, so serials stay true, but the
    // returned pointer lasts only until the next start, which may move the vector.
    Running* Find(const ParticleEffectHandle& handle)
    {
        const size_t n = handle.m_serial;
        return n >= 1 && n <= m_effects.size() && m_effects[n - 1].m_running ? &m_effects[n - 1] : nullptr;
    }
    int CountRunning(uint32_t id) const
    {
        int count = 0;
        for (const Running& effect : m_effects)
            count += effect.m_id == id && effect.m_running ? 1 : 0;
        return count;
    }
    std::vector<Running> m_effects;
};

class RecordingFire final : public WeaponFire
{
public:
    struct Shot
    {
        Vector4 m_origin;
        Vector4 m_direction;
        int32_t m_weaponType;
        float m_spread;
        // Tells only whether a shooter was passed, not which one.
        bool m_shooter;
    };
    void FireShot(const Vector4& origin, const Vector4& direction, const Weapon& weapon, CharacterInterface* shooter,
                  float extraSpread, uint32_t /*unused*/) override
    {
        m_shots.push_back({origin, direction, weapon.GetWeaponType(), extraSpread, shooter != nullptr});
    }
    std::vector<Shot> m_shots;
};

/// Pedestrians that may stand near any point, with a generator that answers a set float.
class CrowdPedestrians final : public PedestrianManager
{
public:
    float DrawUnitFloat() override
    {
        // Counted so that a test can tell how many draws were made; the answer is the same each
        // time until m_float is changed.
        ++m_draws;
        return m_float;
    }
    // Point and radius are ignored: the flag answers for the whole world at once.
    bool HasCharacterNear(const Vector4& /*point*/, float /*squaredRadius*/) const override { return m_crowded; }
    void ReportIncident(const Vector4& point) override { m_incidents.push_back(point); }

    float m_float = 0.5f;
    bool m_crowded = false;
    int m_draws = 0;
    std::vector<Vector4> m_incidents;
};

class EraLevels final : public LevelList
{
public:
    int32_t GetEra() const override { return m_era; }
    int32_t m_era = LevelList::kEraNow;
};

// A mission tree stuck at one value, for behaviour that depends on the current mission. It is
// handed over by unique_ptr, so the installer gives up ownership.
class MissionAt final : public MissionProgressTree
{
public:
    explicit MissionAt(int32_t mission) : m_mission(mission) {}
    int32_t GetCurrentMissionValue() const override { return m_mission; }
    int32_t m_mission;
};

class PoliceUnitFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kSeed = 4321;

    PoliceUnitFixture() : m_world(Capacities(), {0.0f, -9.81f, 0.0f, 0.0f}) {}

    // Static because the constructor calls it while the members are still being built.
    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 16;
        return capacities;
    }

    void SetUp() override
    {
        // Fatal on failure, since the lines below use the world's pointer.
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        std::string error;
        ASSERT_TRUE(m_tables.Load(TAMSOL_DATA_SRC_DIR, m_props, *m_world.Get(), error)) << error;
        m_lists.SetPhysicsWorld(m_world.Get());
        ObjectPool::Reserve(EWorldPool_PoliceUnit, 1);
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_tables.GetLookUp());
        ServiceTable[EService_LevelList] = static_cast<LevelList*>(&m_levels);
        ServiceTable[EWorldService_WorldProps] = &m_props;
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        ServiceTable[EWorldService_ParticleEffectLibrary] = static_cast<ParticleEffectLibrary*>(&m_effects);
        ServiceTable[EWorldService_VisualEffectsManager] = static_cast<VisualEffectsManager*>(&m_visuals);
        ServiceTable[EWorldService_WeaponFire] = static_cast<WeaponFire*>(&m_fire);
        ServiceTable[EWorldService_PedestrianManager] = static_cast<PedestrianManager*>(&m_pedestrians);
        PoliceHelicopter::SetSeedSource([] { return kSeed; });
        // The unit's bystander check walks the on-foot AI's officers: none of an earlier test may be left.
        ASSERT_EQ(OnFootOfficerAi::Global().GetRecordCount(), 0u);
    }

    void TearDown() override
    {
        // First of all, because the unit has props and effects in services that the lines below
        // take away.
        DestroyPoliceUnit(m_unit);
        m_unit = nullptr;
        PoliceHelicopter::SetSeedSource(nullptr);
        InstallMissionProgressTree(nullptr);
        // The table outlives the fixture, so a slot left filled would point at a dead member in
        // the next test. A service added in SetUp needs its slot in this list too.
        for (const int slot : {int(EService_IdLookupTable), int(EService_LevelList), int(EWorldService_WorldProps),
                               int(EWorldService_WorldInstanceLists), int(EWorldService_ParticleEffectLibrary),
                               int(EWorldService_VisualEffectsManager), int(EWorldService_WeaponFire),
                               int(EWorldService_PedestrianManager)})
            ServiceTable[slot] = nullptr;
        ObjectPool::Release(EWorldPool_PoliceUnit);
    }

    /// A unit made from the pool and started.
    PoliceHelicopter& Make(const PoliceUnitStart& start)
    {
        // An earlier unit is not destroyed here. The pool is reserved for one, so a test that
        // makes a second unit calls DestroyPoliceUnit(m_unit) first, and references to the old
        // unit end there.
        m_unit = CreatePoliceUnit();
        EXPECT_NE(m_unit, nullptr);
        m_unit->Start(start);
        return *static_cast<PoliceHelicopter*>(m_unit);
    }

    static PoliceUnitStart At(const Vector4& position)
    {
        PoliceUnitStart start;
        start.m_position = position;
        return start;
    }

    // Declared before the tables, props and lists, so it is built before them and destroyed after
    // them; they are given its pointer in SetUp.
    ScopedPhysicsWorld m_world;
    DemoPermanentTables m_tables;
    WorldProps m_props;
    WorldInstanceLists m_lists;
    RecordingEffects m_effects;
    GlowingEffects m_visuals;
    RecordingFire m_fire;
    CrowdPedestrians m_pedestrians;
    EraLevels m_levels;
    PoliceUnit* m_unit = nullptr;
};
