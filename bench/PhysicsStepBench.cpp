// The world step at the game's full body capacity: free bodies spinning at every integrator's speeds,
// free articulated chains and doors hinged to the world, stepped for ten simulated seconds.

#include "physics/world/PhysicsWorldService.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include "bench/BenchWorld.h"
#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace
{
// Fills a physics world with jointed and free bodies and measures how fast it steps. BuildScene
// adds the chains and doors first, counting bodies as it goes, and tops the count up with free
// spinning bodies. The benchmark rebuilds that scene with its timer paused, then times a fixed
// number of steps, so each iteration starts from the same state.
constexpr int32_t kBodies = BenchWorld::kBodies;
constexpr float kFixedStep = BenchWorld::kFixedStep;
constexpr int kStepsPerRun = 1200;
constexpr int kChains = 6;
constexpr int kLinksPerChain = 6;
constexpr int kDoors = 4;

const Vector4 kAxisX(1.0f, 0.0f, 0.0f, 0.0f);
const Vector4 kAxisY(0.0f, 1.0f, 0.0f, 0.0f);
const Vector4 kAxisZ(0.0f, 0.0f, 1.0f, 0.0f);

PhysicsBody* AddBody(PhysicsWorld& world, const Vector4& position)
{
    PhysicsBody* body = nullptr;
    world.AddBody(nullptr, position, Quaternion::Identity(), body);
    // Three different moments, so a body spinning about a mixed axis also changes its axis as it
    // turns.
    body->SetInertia(Vector4(0.2f, 0.3f, 0.4f, 0.0f));
    return body;
}

/// Chains of hinges and slides under free roots, doors with a flap hinged to the world, and free
/// bodies filling the rest of the pool.
int BuildScene(PhysicsWorld& world)
{
    int bodies = 0;
    for (int chain = 0; chain < kChains; ++chain)
    {
        const float z = static_cast<float>(chain) * 4.0f;
        PhysicsBody* parent = AddBody(world, Vector4(0.0f, 20.0f, z, 0.0f));
        Articulation* articulation = nullptr;
        CreateArticulation(world, parent, articulation);
        ++bodies;
        for (int link = 1; link < kLinksPerChain; ++link)
        {
            PhysicsBody* child = AddBody(world, Vector4(static_cast<float>(link), 20.0f, z, 0.0f));
            // Of links 1 to 5, numbers 2 and 5 slide and 1, 3 and 4 are hinges. The axis
            // alternates separately, Z for odd links and Y for even ones, and X is perpendicular
            // to both.
            const bool slide = link % 3 == 2;
            const Vector4& axis = link % 2 == 0 ? kAxisY : kAxisZ;
            AddArticulationLink(child, Vector4(0.5f, 0.0f, 0.0f, 0.0f), axis, kAxisX, parent,
                                Vector4(-0.5f, 0.0f, 0.0f, 0.0f), axis, kAxisX,
                                slide ? EJointType_Slide : EJointType_Hinge);
            // Only the joint next to the root is driven; the rest of the chain follows passively.
            if (link == 1)
            {
                SetJointMotor(child, 3.0f, 1.0f);
                SetJointMotorTarget(child, 0.5f);
            }
            // Each link hangs from the one before it; without this they would all join the root.
            parent = child;
            ++bodies;
        }
    }
    for (int door = 0; door < kDoors; ++door)
    {
        const float x = -5.0f - static_cast<float>(door) * 3.0f;
        PhysicsBody* panel = AddBody(world, Vector4(x, 1.0f, 0.0f, 0.0f));
        Articulation* articulation = nullptr;
        CreateArticulation(world, panel, articulation);
        // Takes the articulation instead of a parent body, so the panel is hinged to a fixed world
        // point: door 0 has x at -5 and its hinge line at -6.
        AddArticulationLinkUnchecked(articulation, Vector4(x - 1.0f, 1.0f, 0.0f, 0.0f), kAxisY, kAxisX,
                                     Vector4(-1.0f, 0.0f, 0.0f, 0.0f), kAxisY, kAxisX, EJointType_Hinge);
        PhysicsBody* flap = AddBody(world, Vector4(x, 0.0f, 0.0f, 0.0f));
        AddArticulationLink(flap, Vector4(0.0f, -0.5f, 0.0f, 0.0f), kAxisX, kAxisY, panel,
                            Vector4(0.0f, 0.5f, 0.0f, 0.0f), kAxisX, kAxisY, EJointType_Hinge);
        bodies += 2;
    }
    const float spins[] = {0.0f, 10.0f, 40.0f, 200.0f};
    // The chains use 36 bodies and the doors 8, so the free ones start at the 45th. Every new body
    // above must be counted, or this loop would ask for more than the capacity.
    for (int index = 0; bodies < kBodies; ++index, ++bodies)
    {
        PhysicsBody* body = AddBody(world, Vector4(static_cast<float>(index), 30.0f, -10.0f, 0.0f));
        const float spin = spins[index % 4];
        // The spin is mostly about Y with smaller X and Z parts: index 3 gets (60, 200, 20).
        body->SetAngularVelocity(Vector4(0.3f * spin, spin, 0.1f * spin, 0.0f));
    }
    return bodies;
}

void PhysicsStepFullWorld(benchmark::State& state)
{
    std::unique_ptr<BenchWorld> world;
    for (auto _ : state)
    {
        // A fresh scene for every run; making and shutting down worlds is not timed.
        state.PauseTiming();
        // The old world goes before the new one is made; assignment alone would build the second
        // while the first was still alive.
        world.reset();
        world = std::make_unique<BenchWorld>();
        BuildScene(*world->Get());
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerRun; ++step)
            world->Get()->Step(kFixedStep);
        KeepResult(world->Get()->m_totalTime);
    }
    // One iteration is 1200 steps, so 2 iterations in 0.5 timed seconds report 4800 steps per
    // second.
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kStepsPerRun, benchmark::Counter::kIsRate);
}
} // namespace

// The time shown covers a whole run: 120 ms means 0.1 ms per step.
BENCHMARK(PhysicsStepFullWorld)->Unit(benchmark::kMillisecond);
