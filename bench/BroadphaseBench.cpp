// The broadphase's per-sub-step refresh at the game's capacities: 80 moving bodies over 9 static
// regions of 500 items each (a 3 x 3 block of the city), with and without walking the candidates the
// collision pass would test, and the same bodies without static regions.

#include "physics/world/PhysicsWorldService.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/StaticRegionInstances.h"

#include "core/memory/OffsetPointer.h"

#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/StaticRegionWriter.h"

#include "bench/BenchInstanceBlock.h"
#include "bench/BenchWorld.h"
#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <random>
#include <vector>

namespace
{
constexpr int32_t kBodies = BenchWorld::kBodies;
constexpr float kFixedStep = BenchWorld::kFixedStep;
constexpr int32_t kItemsPerRegion = 500;
/// Regions are cells of a 3 x 3 grid of this size (metres) centred on the origin.
constexpr float kRegionSize = 128.0f;
constexpr int32_t kRegionsPerSide = 3;
/// Bodies move within this distance of the origin (metres) at up to this speed (metres per second).
constexpr float kArena = 180.0f;
constexpr float kMaxSpeed = 25.0f;
constexpr float kBodyHalfExtent = 1.0f;

/// The game's world with a blob of two shape sets (a box for the bodies, a sphere for the items),
/// the regions, and 80 awake bodies with random velocities in x and z.
class BenchScene
{
public:
    explicit BenchScene(bool withRegions)
    {
        BuildBlob();
        std::mt19937 random(2024);
        if (withRegions)
            BuildRegions(random);
        BuildBodies(random);
    }
    BenchScene(const BenchScene&) = delete;
    BenchScene& operator=(const BenchScene&) = delete;

    Broadphase& Phase() const { return *m_world->m_broadphase; }

    /// One sub-step of straight-line motion, bouncing off the arena's edges, then the boxes.
    void MoveBodies()
    {
        for (size_t index = 0; index < m_bodies.size(); ++index)
        {
            MotionState& motion = m_bodies[index]->m_motion;
            Vector4& velocity = m_velocities[index];
            motion.m_position = motion.m_position.Add3(velocity.Scale3(kFixedStep));
            if (motion.m_position.x < -kArena || motion.m_position.x > kArena)
                velocity.x = -velocity.x;
            if (motion.m_position.z < -kArena || motion.m_position.z > kArena)
                velocity.z = -velocity.z;
            m_bodies[index]->RebuildTransform();
            m_bodies[index]->UpdateBounds();
        }
    }

private:
    void BuildBlob()
    {
        PhysicsBlobWriter writer;
        PhysicsBlobShapeSet box;
        box.m_shapes.push_back(PhysicsBlobShape::Box({kBodyHalfExtent, kBodyHalfExtent, kBodyHalfExtent, 0.0f},
                                                     Matrix44::Identity(), 0));
        PhysicsBlobShapeSet sphere;
        sphere.m_shapes.push_back(PhysicsBlobShape::Sphere(1.0f, Matrix44::Identity(), 0));
        writer.AddShapeSet(box);
        writer.AddShapeSet(sphere);
        const std::vector<uint8_t> bytes = writer.Write();
        m_blob = m_benchWorld.RegisterBlob(bytes);
    }

    void BuildRegions(std::mt19937& random)
    {
        std::uniform_real_distribution<float> within(4.0f, kRegionSize - 4.0f);
        std::uniform_real_distribution<float> reach(0.5f, 3.0f);
        std::vector<StaticRegionWriter> writers;
        for (int32_t row = 0; row < kRegionsPerSide; ++row)
        {
            for (int32_t column = 0; column < kRegionsPerSide; ++column)
            {
                const float cornerX = (static_cast<float>(column) - 1.5f) * kRegionSize;
                const float cornerZ = (static_cast<float>(row) - 1.5f) * kRegionSize;
                StaticRegionWriter writer = StaticRegionWriter::Normal(kRegionSize, kRegionsPerSide,
                                                                       cornerX + kRegionSize / 2.0f,
                                                                       cornerZ + kRegionSize / 2.0f);
                for (int32_t item = 0; item < kItemsPerRegion; ++item)
                {
                    const float x = cornerX + within(random);
                    const float z = cornerZ + within(random);
                    writer.AddItem({1, static_cast<uint16_t>(m_instances.Add(x, 0.0f, z)), x, z, reach(random)});
                }
                writers.push_back(writer);
            }
        }
        m_instances.Seal();
        m_inactive.assign(m_instances.GetInstanceCount() / 32 + 1, 0u);
        for (const StaticRegionWriter& writer : writers)
        {
            const std::vector<uint8_t> bytes = writer.Write();
            std::vector<uint32_t>& words = m_regionData.emplace_back((bytes.size() + 3) / 4, 0u);
            std::memcpy(words.data(), bytes.data(), bytes.size());
            if (bytes.empty() || AddStaticRegion(*m_world, DataBounds(words.data(), bytes.size()),
                                                 StaticInstanceTable{m_inactive.data(), &m_instances}) != 2)
                std::abort();
        }
    }

    void BuildBodies(std::mt19937& random)
    {
        std::uniform_real_distribution<float> place(-kArena, kArena);
        std::uniform_real_distribution<float> speed(-kMaxSpeed, kMaxSpeed);
        for (int32_t index = 0; index < kBodies; ++index)
        {
            PhysicsBody* body = nullptr;
            if (m_world->AddBody(m_blob->GetShapeSet(0), {place(random), 1.0f, place(random), 0.0f},
                                 Quaternion::Identity(), body) != 2)
                std::abort();
            m_bodies.push_back(body);
            m_velocities.push_back({speed(random), 0.0f, speed(random), 0.0f});
        }
        Phase().Refresh();
    }

    BenchWorld m_benchWorld;
    PhysicsWorld* m_world = m_benchWorld.Get();
    PhysicsDataBlob* m_blob = nullptr;
    BenchInstanceBlock m_instances;
    std::vector<uint32_t> m_inactive;
    std::list<std::vector<uint32_t>> m_regionData;
    std::vector<PhysicsBody*> m_bodies;
    std::vector<Vector4> m_velocities;
};

/// Refresh only: caches refilled where bodies left their cells, single-cell regions asked, endpoints
/// moved.
void RunRefresh(benchmark::State& state, bool withRegions)
{
    BenchScene scene(withRegions);
    for (auto _ : state)
    {
        scene.MoveBodies();
        scene.Phase().Refresh();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}

/// Refresh, then every candidate the collision pass would be handed.
void RunRefreshAndPass(benchmark::State& state, bool withRegions)
{
    BenchScene scene(withRegions);
    int64_t candidates = 0;
    for (auto _ : state)
    {
        scene.MoveBodies();
        Broadphase& phase = scene.Phase();
        phase.Refresh();
        for (PairItem* item = phase.FirstPair(); item != nullptr; item = phase.NextPair())
        {
            KeepResult(item);
            ++candidates;
        }
    }
    state.counters["candidates/step"] =
        benchmark::Counter(static_cast<double>(candidates) / static_cast<double>(state.iterations()));
}

void BM_BroadphaseRefresh_Regions(benchmark::State& state)
{
    RunRefresh(state, true);
}
void BM_BroadphaseRefresh_BodiesOnly(benchmark::State& state)
{
    RunRefresh(state, false);
}
void BM_BroadphaseRefreshAndPass_Regions(benchmark::State& state)
{
    RunRefreshAndPass(state, true);
}
void BM_BroadphaseRefreshAndPass_BodiesOnly(benchmark::State& state)
{
    RunRefreshAndPass(state, false);
}
} // namespace

BENCHMARK(BM_BroadphaseRefresh_Regions);
BENCHMARK(BM_BroadphaseRefresh_BodiesOnly);
BENCHMARK(BM_BroadphaseRefreshAndPass_Regions);
BENCHMARK(BM_BroadphaseRefreshAndPass_BodiesOnly);
