// Collision at the game's capacities: the world step with 80 boxes resting, stacked and sliding on
// flat ground among static items; the narrow-phase tests per shape pair; rays cast through a static
// region. The world step is also given as a percentage of the 8.33 ms budget of one 120 Hz step.

#include "physics/world/BodyPool.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CollisionDispatch.h"
#include "physics/collision/CollisionShape.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "physics/queries/RayQuery.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace
{
constexpr int32_t kBodies = BenchWorld::kBodies;
constexpr float kFixedStep = BenchWorld::kFixedStep;
/// The time one world step may take at 120 steps per second, seconds.
constexpr double kStepBudgetSeconds = 1.0 / 120.0;
/// Steps timed per run (one simulated second).
constexpr int kTimedSteps = 120;

constexpr float kBoxHalf = 0.5f;
constexpr float kBoxMass = 20.0f;
constexpr float kItemSphereRadius = 0.5f;
constexpr float kItemBoxHalf = 1.0f;

// Blob entries.
constexpr uint16_t kBoxSet = 0;
constexpr uint16_t kSphereItemSet = 1;
constexpr uint16_t kBoxItemSet = 2;

// Boxes of the step scene.
constexpr int kStacks = 6;
constexpr int kStackHeight = 3;
constexpr int kRows = 2;
constexpr int kBoxesPerRow = 15;
constexpr float kSlideSpeed = 6.0f;   // m/s
/// The step scene's region (metres) and the spacing of its items.
constexpr float kStepRegionSize = 64.0f;
constexpr float kStepItemSpacing = 6.0f;

void FlatGround(const Vector4&, GroundSample& out)
{
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_height = 0.0f;
    out.m_surface = 0;
}

/// The game's world on flat ground with a blob (the boxes' box, a sphere item, a box item) and one
/// static region of items on a grid.
class CollisionScene
{
public:
    CollisionScene()
    {
        m_world->SetGroundCallback(&FlatGround);
        m_world->SetSurfaceMaterialCallback(&SurfaceMaterialCallback);
        BuildBlob();
    }
    CollisionScene(const CollisionScene&) = delete;
    CollisionScene& operator=(const CollisionScene&) = delete;

    PhysicsWorld& World() const { return *m_world; }

    /// Items on a grid of `spacing` over the region's root cell [0, cellSize) in x and z: sphere items
    /// half sunk in the ground, every fourth a box item standing on it.
    void AddRegion(float cellSize, float spacing)
    {
        StaticRegionWriter writer = StaticRegionWriter::Normal(cellSize, 4, cellSize / 2.0f, cellSize / 2.0f);
        int count = 0;
        for (float x = spacing / 2.0f; x < cellSize; x += spacing)
        {
            for (float z = spacing / 2.0f; z < cellSize; z += spacing, ++count)
            {
                const bool box = count % 4 == 0;
                const uint32_t instance = m_instances.Add(x, box ? kItemBoxHalf : 0.0f, z);
                writer.AddItem({box ? kBoxItemSet : kSphereItemSet, static_cast<uint16_t>(instance), x, z,
                                box ? kItemBoxHalf * 1.5f : kItemSphereRadius});
            }
        }
        m_instances.Seal();
        m_inactive.assign(m_instances.GetInstanceCount() / 32 + 1, 0u);
        const std::vector<uint8_t> bytes = writer.Write();
        std::vector<uint32_t>& words = m_regionData.emplace_back((bytes.size() + 3) / 4, 0u);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        if (bytes.empty() || AddStaticRegion(*m_world, DataBounds(words.data(), bytes.size()),
                                             StaticInstanceTable{m_inactive.data(), &m_instances}) != 2)
        {
            std::fprintf(stderr, "region refused (%zu bytes)\n", bytes.size());
            std::abort();
        }
    }

    PhysicsBody* AddBox(const Vector4& position, const Quaternion& orientation, const Vector4& velocity)
    {
        PhysicsBody* body = nullptr;
        if (m_world->AddBody(m_blob->GetShapeSet(kBoxSet), position, orientation, body) != 2)
        {
            std::fprintf(stderr, "no room for a box\n");
            std::abort();
        }
        constexpr float kInertia = kBoxMass * (2.0f * kBoxHalf) * (2.0f * kBoxHalf) / 6.0f;
        body->SetMass(kBoxMass);
        body->SetInertia(Vector4(kInertia, kInertia, kInertia, 0.0f));
        body->SetLinearVelocity(velocity);
        return body;
    }

private:
    void BuildBlob()
    {
        PhysicsBlobWriter writer;
        const Matrix44 centre = Matrix44::Identity();
        PhysicsBlobShapeSet box;
        box.m_shapes.push_back(PhysicsBlobShape::Box({kBoxHalf, kBoxHalf, kBoxHalf, 0.0f}, centre, 3));
        PhysicsBlobShapeSet sphere;
        sphere.m_shapes.push_back(PhysicsBlobShape::Sphere(kItemSphereRadius, centre, 2));
        PhysicsBlobShapeSet itemBox;
        itemBox.m_shapes.push_back(PhysicsBlobShape::Box({kItemBoxHalf, kItemBoxHalf, kItemBoxHalf, 0.0f}, centre, 1));
        writer.AddShapeSet(box);
        writer.AddShapeSet(sphere);
        writer.AddShapeSet(itemBox);
        const std::vector<uint8_t> bytes = writer.Write();
        m_blob = m_benchWorld.RegisterBlob(bytes);
    }

    BenchWorld m_benchWorld;
    PhysicsWorld* m_world = m_benchWorld.Get();
    PhysicsDataBlob* m_blob = nullptr;
    BenchInstanceBlock m_instances;
    std::vector<uint32_t> m_inactive;
    std::list<std::vector<uint32_t>> m_regionData;
};

/// 80 boxes among the items: stacks and rows dropped in place between the grid lines, the rest
/// sliding along and across the lanes at kSlideSpeed.
void BuildBoxes(CollisionScene& scene)
{
    // The boxes are laid out about the middle of the step scene's region.
    const Vector4 middle(kStepRegionSize / 2.0f, 0.0f, kStepRegionSize / 2.0f, 0.0f);
    const Quaternion upright = Quaternion::Identity();
    const Vector4 still(0.0f, 0.0f, 0.0f, 0.0f);
    int boxes = 0;
    for (int stack = 0; stack < kStacks; ++stack, boxes += kStackHeight)
    {
        const float x = -15.0f + 6.0f * static_cast<float>(stack);
        for (int level = 0; level < kStackHeight; ++level)
            scene.AddBox(middle.Add3(Vector4(x, 0.55f + 1.05f * static_cast<float>(level), -9.0f, 0.0f)), upright, still);
    }
    for (int row = 0; row < kRows; ++row)
    {
        for (int index = 0; index < kBoxesPerRow; ++index, ++boxes)
            scene.AddBox(middle.Add3(Vector4(-10.0f + 1.05f * static_cast<float>(index), 0.55f,
                                             9.0f + 6.0f * static_cast<float>(row), 0.0f)),
                         upright, still);
    }
    for (int index = 0; boxes < kBodies; ++index, ++boxes)
    {
        const float lane = -21.0f + 3.0f * static_cast<float>(index % 15);
        const bool alongX = index % 2 == 0;
        const float sign = index % 4 < 2 ? 1.0f : -1.0f;
        const Vector4 position = alongX ? Vector4(-20.0f * sign, 0.55f, lane, 0.0f) : Vector4(lane, 0.55f, -20.0f * sign, 0.0f);
        const Vector4 velocity = alongX ? Vector4(kSlideSpeed * sign, 0.0f, 0.3f, 0.0f)
                                        : Vector4(0.3f, 0.0f, kSlideSpeed * sign, 0.0f);
        scene.AddBox(middle.Add3(position), Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.1f * static_cast<float>(index)),
                     velocity);
    }
}

/// Bodies the step integrates: awake ones.
int CountAwake(const PhysicsWorld& world)
{
    int awake = 0;
    for (int32_t index = 0; index < world.m_bodyPool->GetActiveCount(); ++index)
        awake += world.m_bodyPool->GetActive(index)->GetMotionState() == EMotionState_Awake ? 1 : 0;
    return awake;
}

void CollisionStepRestingAndSlidingBoxes(benchmark::State& state)
{
    std::unique_ptr<CollisionScene> scene;
    int64_t awakeAtStart = 0;
    int64_t awakeAtEnd = 0;
    for (auto _ : state)
    {
        // A fresh scene for every run, settled for the benchmark's argument in steps (0: timed from the
        // drop, while every box is awake); making and settling it is not timed.
        state.PauseTiming();
        scene.reset();
        scene = std::make_unique<CollisionScene>();
        scene->AddRegion(kStepRegionSize, kStepItemSpacing);
        BuildBoxes(*scene);
        for (int64_t step = 0; step < state.range(0); ++step)
            scene->World().Step(kFixedStep);
        awakeAtStart += CountAwake(scene->World());
        state.ResumeTiming();
        for (int step = 0; step < kTimedSteps; ++step)
            scene->World().Step(kFixedStep);
        KeepResult(scene->World().m_totalTime);
        state.PauseTiming();
        awakeAtEnd += CountAwake(scene->World());
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["awake_at_start"] = static_cast<double>(awakeAtStart) / runs;
    state.counters["awake_at_end"] = static_cast<double>(awakeAtEnd) / runs;
    const double steps = static_cast<double>(state.iterations()) * kTimedSteps;
    state.counters["steps_per_second"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    // Seconds per step over the budget of one step, in percent.
    constexpr double kPercent = 100.0;
    state.counters["budget_percent"] = benchmark::Counter(steps * kStepBudgetSeconds / kPercent,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// A shape of the kind: a box of half extents (0.5, 0.4, 0.6), a cylinder of radius 0.4 and half height
/// 0.6, a sphere of radius 0.5.
CollisionShape MakeShape(ECollisionShapeKind kind)
{
    CollisionShape shape{};
    shape.m_kind = kind;
    shape.m_localMatrix = Matrix44::Identity();
    switch (kind)
    {
    case ECollisionShapeKind_Box:
        shape.m_dimensions = Vector4(0.5f, 0.4f, 0.6f, 0.0f);
        break;
    case ECollisionShapeKind_Cylinder:
        shape.m_dimensions = Vector4(0.4f, 0.6f, 0.0f, 0.0f);
        break;
    default:
        shape.m_dimensions = Vector4(0.5f, 0.0f, 0.0f, 0.0f);
        break;
    }
    return shape;
}

/// One shape-pair test over a fixed set of random placements within reach of each other (most touch).
void NarrowPhasePair(benchmark::State& state, ECollisionShapeKind kindA, ECollisionShapeKind kindB)
{
    constexpr int kPlacements = 256;
    const CollisionShape a = MakeShape(kindA);
    const CollisionShape b = MakeShape(kindB);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.28f);
    std::vector<Matrix44> placementsA;
    std::vector<Matrix44> placementsB;
    for (int i = 0; i < kPlacements; ++i)
    {
        const Vector4 axisA(offset(random), offset(random), offset(random) + 0.01f, 0.0f);
        const Vector4 axisB(offset(random) + 0.01f, offset(random), offset(random), 0.0f);
        placementsA.push_back(Matrix44::FromQuaternionAndPosition(
            Quaternion::FromAxisAngle(axisA.Divide3(axisA.Length3()), angle(random)), Vector4(0.0f, 0.0f, 0.0f, 0.0f)));
        placementsB.push_back(Matrix44::FromQuaternionAndPosition(
            Quaternion::FromAxisAngle(axisB.Divide3(axisB.Length3()), angle(random)),
            Vector4(offset(random), offset(random), offset(random), 0.0f)));
    }
    int64_t contacts = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPlacements; ++i)
        {
            ContactRecord record{};
            contacts += CollideShapes(a, b, placementsA[static_cast<size_t>(i)], placementsB[static_cast<size_t>(i)],
                                      record);
            KeepResult(record);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPlacements);
    state.counters["contacts_per_second"] = benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kIsRate);
    state.counters["touching"] =
        static_cast<double>(contacts) / (static_cast<double>(state.iterations()) * kPlacements);
}

/// Rays of 20 m in random directions from random points over a static region (uncached walk, then
/// the ground).
void RaysAgainstStaticRegion(benchmark::State& state)
{
    constexpr int kRays = 1024;
    constexpr float kRayLength = 20.0f;
    constexpr int32_t kGroundSteps = 4;
    CollisionScene scene;
    constexpr float kRegionSize = 128.0f;
    scene.AddRegion(kRegionSize, 3.0f);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(4.0f, kRegionSize - 4.0f);
    std::uniform_real_distribution<float> height(0.2f, 3.0f);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    std::vector<RayDescriptor> rays;
    for (int i = 0; i < kRays; ++i)
    {
        Vector4 direction(turn(random), 0.3f * turn(random), turn(random) + 0.01f, 0.0f);
        direction = direction.Divide3(direction.Length3());
        rays.push_back(RayDescriptor{nullptr, Vector4(place(random), height(random), place(random), 0.0f), direction,
                                     kRayLength, 0x7FFFu});
    }
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (const RayDescriptor& ray : rays)
        {
            RayCastResult result{};
            scene.World().RayCast(ray, result, kGroundSteps, 0.0f, nullptr, nullptr, 0);
            hits += result.m_status == 2 ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["rays_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRays, benchmark::Counter::kIsRate);
    state.counters["hit_fraction"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kRays);
}
} // namespace

BENCHMARK(CollisionStepRestingAndSlidingBoxes)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NarrowPhasePair, BoxBox, ECollisionShapeKind_Box, ECollisionShapeKind_Box);
BENCHMARK_CAPTURE(NarrowPhasePair, BoxCylinder, ECollisionShapeKind_Box, ECollisionShapeKind_Cylinder);
BENCHMARK_CAPTURE(NarrowPhasePair, BoxSphere, ECollisionShapeKind_Box, ECollisionShapeKind_Sphere);
BENCHMARK_CAPTURE(NarrowPhasePair, CylinderCylinder, ECollisionShapeKind_Cylinder, ECollisionShapeKind_Cylinder);
BENCHMARK_CAPTURE(NarrowPhasePair, CylinderSphere, ECollisionShapeKind_Cylinder, ECollisionShapeKind_Sphere);
BENCHMARK_CAPTURE(NarrowPhasePair, SphereSphere, ECollisionShapeKind_Sphere, ECollisionShapeKind_Sphere);
BENCHMARK(RaysAgainstStaticRegion)->Unit(benchmark::kMicrosecond);
