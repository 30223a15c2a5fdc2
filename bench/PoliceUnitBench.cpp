// The police unit's world step (`PoliceUnit::Update`): rotors, dust with its ground probe every 31
// steps, the three props placed body and all over a real physics world with the demo city's prop
// and look-up tables, the spring flight with bobbing, yaw and tilt. "Smoking" is a damaged unit
// whose smoke effect follows it too; "Crashing" one spinning down (one that may not explode). Each iteration is one `Update`:
// set its time against the 8.33 ms of a world step at 120 Hz.
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/DemoPermanentTables.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
/// Effects that are always running once started.
class RunningEffects final : public ParticleEffectLibrary
{
public:
    ParticleEffectHandle StartLoopingEffect(uint32_t /*effectId*/, const Matrix44& /*at*/) override
    {
        return {reinterpret_cast<ParticleEffectInstance*>(this), ++m_serial};
    }
    bool SetEffectTransform(const ParticleEffectHandle& handle, const Matrix44& /*at*/) override
    {
        return !handle.IsNull();
    }
    uint32_t m_serial = 0;
};

PhysicsWorldCapacities Capacities()
{
    PhysicsWorldCapacities capacities;
    capacities.m_bodies = 16;
    return capacities;
}

struct UnitScene
{
    explicit UnitScene(bool explodes = true) : m_world(Capacities(), {0.0f, -9.81f, 0.0f, 0.0f})
    {
        std::string error;
        if (!m_tables.Load(TAMSOL_DATA_SRC_DIR, m_props, *m_world.Get(), error))
            std::abort();
        ObjectPool::Reserve(EWorldPool_PoliceUnit, 1);
        ServiceTable[EService_IdLookupTable] = static_cast<ChunkResource*>(&m_tables.GetLookUp());
        ServiceTable[EWorldService_WorldProps] = &m_props;
        ServiceTable[EWorldService_ParticleEffectLibrary] = static_cast<ParticleEffectLibrary*>(&m_effects);
        PoliceHelicopter::SetSeedSource([] { return 1u; });
        m_unit = static_cast<PoliceHelicopter*>(CreatePoliceUnit());
        PoliceUnitStart start;
        start.m_position = Vector4{0.0f, 0.0f, -424.0f, 1.0f};
        start.m_heading = 0.3f;
        start.m_explodes = explodes;
        m_unit->Start(start);
        m_unit->SetWantedVelocity(Vector4{3.0f, 0.0f, 1.0f, 0.0f});
    }
    ~UnitScene()
    {
        DestroyPoliceUnit(m_unit);
        PoliceHelicopter::SetSeedSource(nullptr);
        for (const int slot : {int(EService_IdLookupTable), int(EWorldService_WorldProps),
                               int(EWorldService_ParticleEffectLibrary)})
            ServiceTable[slot] = nullptr;
        ObjectPool::Release(EWorldPool_PoliceUnit);
    }

    ScopedPhysicsWorld m_world;
    WorldProps m_props;
    DemoPermanentTables m_tables;
    RunningEffects m_effects;
    PoliceHelicopter* m_unit = nullptr;
};

void Run(benchmark::State& state, UnitScene& scene)
{
    PoliceHelicopter& unit = *scene.m_unit;
    for (auto _ : state)
    {
        const Vector4 goal = unit.GetGoal();
        unit.SetGoal(goal.x + 0.025f, goal.y + unit.GetCrashDrop(), goal.z);
        unit.Update();
        benchmark::DoNotOptimize(unit.GetPositionValue());
    }
}

void BM_PoliceUnitUpdate_Flying(benchmark::State& state)
{
    UnitScene scene;
    Run(state, scene);
}

void BM_PoliceUnitUpdate_Smoking(benchmark::State& state)
{
    UnitScene scene;
    PropImpact knock;
    knock.m_strength = 0.1f;
    scene.m_unit->AllowHit(nullptr, 0, knock, 0);
    Run(state, scene);
}

void BM_PoliceUnitUpdate_Crashing(benchmark::State& state)
{
    // Without the explosion it spins down for ever.
    UnitScene scene(false);
    scene.m_unit->CrashStep();
    Run(state, scene);
}
} // namespace

BENCHMARK(BM_PoliceUnitUpdate_Flying);
BENCHMARK(BM_PoliceUnitUpdate_Smoking);
BENCHMARK(BM_PoliceUnitUpdate_Crashing);
