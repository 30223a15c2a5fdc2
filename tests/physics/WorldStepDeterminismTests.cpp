#include "physics/BodyPool.h"
#include "physics/PhysicsWorld.h"

#include "tests/physics/ArticulationTestScene.h"

#include "tests/support/BitHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace ArticulationTestScene;

namespace
{
/// Free bodies spinning fast and slow (all three integrators), some pushed and twisted, a free chain
/// with a motor, a slide and a limit, and a door hinged to the world. No shapes: nothing collides, so
/// later collision work leaves the scene's motion alone.
void BuildScene(PhysicsWorld& world)
{
    const float spins[] = {0.0f, 10.0f, 30.0f, 80.0f, 200.0f, 400.0f};
    for (int i = 0; i < 6; ++i)
    {
        const float x = static_cast<float>(i) * 3.0f;
        PhysicsBody* body = AddBody(world, Vector4(x, 10.0f + x, -x, 0.0f), 1.0f + 0.5f * static_cast<float>(i),
                                    Vector4(0.2f, 0.3f + 0.1f * static_cast<float>(i), 0.5f, 0.0f),
                                    Quaternion::FromAxisAngle(Vector4(1.0f, static_cast<float>(i), 2.0f, 0.0f), 0.3f * x));
        body->SetAngularVelocity(Vector4(0.3f * spins[i], spins[i], -0.2f * spins[i], 0.0f));
        body->SetLinearVelocity(Vector4(1.0f, 4.0f - x, 0.5f, 0.0f));
        if (i % 2 == 1)
        {
            body->m_motion.m_force = Vector4(0.0f, 3.0f, 1.0f, 0.0f);
            body->m_motion.m_torque = Vector4(0.1f, 0.0f, -0.4f, 0.0f);
        }
    }

    PhysicsBody* root = AddBody(world, Vector4(0.0f, 5.0f, 20.0f, 0.0f), 3.0f, Vector4(0.5f, 0.6f, 0.7f, 0.0f));
    Articulation* chain = nullptr;
    EXPECT_EQ(CreateArticulation(world, root, chain), 2);
    root->SetAngularVelocity(Vector4(0.4f, 1.5f, -0.3f, 0.0f));
    PhysicsBody* arm = AddBody(world, Vector4(1.0f, 5.0f, 20.0f, 0.0f));
    PhysicsBody* slider = AddBody(world, Vector4(1.0f, 4.0f, 20.0f, 0.0f), 0.5f);
    PhysicsBody* flap = AddBody(world, Vector4(0.0f, 5.0f, 21.0f, 0.0f), 0.7f);
    EXPECT_EQ(Join(arm, root, Vector4(0.5f, 0.0f, 0.0f, 0.0f), Vector4(-0.5f, 0.0f, 0.0f, 0.0f)), 2);
    EXPECT_EQ(Join(slider, arm, Vector4(0.0f, -0.5f, 0.0f, 0.0f), Vector4(0.0f, 0.5f, 0.0f, 0.0f), kAxisY,
                   EJointType_Slide),
              2);
    EXPECT_EQ(Join(flap, root, Vector4(0.0f, 0.0f, 0.5f, 0.0f), Vector4(0.0f, 0.0f, -0.5f, 0.0f), kAxisX), 2);
    SetJointMotor(arm, 4.0f, 2.0f);
    SetJointMotorTarget(arm, 0.8f);
    SetJointUpperLimit(flap, 0.2f);
    SetJointLowerLimit(flap, -0.2f);
    SetJointLimitRestitution(flap, 0.3f);
    SetJointHighSpeedFactor(slider, 0.5f);

    PhysicsBody* door = AddBody(world, Vector4(-5.0f, 1.0f, 0.0f, 0.0f), 20.0f, Vector4(5.0f, 8.0f, 3.0f, 0.0f));
    Articulation* hinged = nullptr;
    EXPECT_EQ(CreateArticulation(world, door, hinged), 2);
    HingeToWorld(hinged, Vector4(-6.0f, 1.0f, 0.0f, 0.0f), Vector4(-1.0f, 0.0f, 0.0f, 0.0f), kAxisY);
    hinged->m_jointRates[0] = 3.0f;
    SetJointUpperLimit(door, 1.2f);
}

uint64_t HashAfterSteps(int steps)
{
    PhysicsWorldCapacities capacities;
    capacities.m_bodies = 16;
    capacities.m_linksPerArticulation = 4;
    ScopedPhysicsWorld world(capacities);
    BuildScene(*world.Get());
    for (int step = 0; step < steps; ++step)
        world->Step(ScopedPhysicsWorld::kFixedStep);
    BitHash hash;
    const BodyPool& pool = *world->m_bodyPool;
    for (int32_t index = 0; index < pool.GetActiveCount(); ++index)
    {
        const Matrix44& transform = pool.GetActive(index)->GetTransform();
        for (const Vector4& row : transform.m_rows)
            EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "body " << index << " left the finite numbers";
        hash.Add(transform);
    }
    return hash.Get();
}
} // namespace

// The same scene stepped the same number of times must give the same transforms, bit for bit, in
// every build (debug, sanitised, optimised): replays and networked comparisons depend on it. A change
// here means arithmetic was reordered, contracted or changed; update the value only for an intended
// change of the simulation.
TEST(WorldStepDeterminism, AFixedSceneGivesTheSameTransformsInEveryBuild)
{
    const uint64_t hash = HashAfterSteps(600);
    EXPECT_EQ(hash, HashAfterSteps(600)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0xC061DC3D7A5BD143ull) << std::hex << "hash 0x" << hash;
}
