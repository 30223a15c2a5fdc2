#include "physics/world/BodyPool.h"
#include "physics/world/PhysicsWorld.h"

#include "tests/physics/dynamics/ArticulationTestScene.h"
#include "tests/physics/collision/BroadphaseTestScene.h"
#include "tests/physics/queries/RayQueryTestScene.h"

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

/// Hash of every active body's transform, each checked to be finite.
uint64_t HashActiveTransforms(const PhysicsWorld& world)
{
    BitHash hash;
    const BodyPool& pool = *world.m_bodyPool;
    for (int32_t index = 0; index < pool.GetActiveCount(); ++index)
    {
        const Matrix44& transform = pool.GetActive(index)->GetTransform();
        for (const Vector4& row : transform.m_rows)
            EXPECT_TRUE(std::isfinite(row.Dot4(row))) << "body " << index << " left the finite numbers";
        hash.Add(transform);
    }
    return hash.Get();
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
    return HashActiveTransforms(*world.Get());
}

constexpr float kBoxMass = 2.0f;
/// No box centre of the contact scene ever gets this low: a box's lowest centre is at its half extent
/// 0.5 (less what a contact may sink it), a corner-down box's higher.
constexpr float kLowestBoxCentre = 0.4f;
/// Solid cube of half extent 0.5: m (2 h)² / 6.
constexpr float kBoxInertia = kBoxMass / 6.0f;

PhysicsBody* AddBox(BroadphaseRegionScene& scene, const Vector4& position, const Quaternion& orientation,
                    const Vector4& velocity)
{
    PhysicsBody* body = nullptr;
    EXPECT_EQ(scene.World().AddBody(scene.BoxSet(), position, orientation, body), 2);
    body->SetMass(kBoxMass);
    body->SetInertia(Vector4(kBoxInertia, kBoxInertia, kBoxInertia, 0.0f));
    body->SetLinearVelocity(velocity);
    return body;
}

/// Unit boxes on flat ground among static items: a stack dropped in place, boxes sliding into a row
/// of half-buried static spheres, boxes dropped onto a sphere and onto a larger detailed item, a
/// tumbling box landing on a corner, and two boxes sliding into each other.
void BuildContactScene(BroadphaseRegionScene& scene)
{
    RayTestGround::Install(scene.World(), 0.0f);
    scene.World().SetSurfaceMaterialCallback(&SurfaceMaterialCallback);

    StaticRegionWriter region = StaticRegionWriter::Normal(64.0f, 4, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float z = -1.0f + static_cast<float>(i);
        region.AddItem(RegionItem(scene.AddInstance(2.0f, 0.25f, z), 2.0f, z));
    }
    region.AddItem(RegionItem(scene.AddInstance(0.0f, 0.0f, 8.0f), 0.0f, 8.0f));
    region.AddItem(RegionItem(scene.AddInstance(-8.0f, 0.0f, 0.0f), -8.0f, 0.0f, EBroadphaseTestSet_Detailed, 2.0f));
    EXPECT_EQ(scene.Attach(region), 2);

    const Quaternion upright = Quaternion::Identity();
    const Vector4 still(0.0f, 0.0f, 0.0f, 0.0f);
    for (int level = 0; level < 3; ++level)
        AddBox(scene, Vector4(-2.0f, 0.6f + 1.1f * static_cast<float>(level), -4.0f, 0.0f), upright, still);
    for (int i = 0; i < 3; ++i)
    {
        const float z = -1.2f + 1.2f * static_cast<float>(i);
        AddBox(scene, Vector4(0.0f, 0.5f, z, 0.0f), Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.2f * z),
               Vector4(3.0f + static_cast<float>(i), 0.0f, 0.1f, 0.0f));
    }
    AddBox(scene, Vector4(0.2f, 3.0f, 8.1f, 0.0f), upright, still);
    AddBox(scene, Vector4(-7.5f, 4.0f, 0.3f, 0.0f), Quaternion::FromAxisAngle(Vector4(1.0f, 0.0f, 1.0f, 0.0f), 0.4f),
           still);
    PhysicsBody* tumbling =
        AddBox(scene, Vector4(3.0f, 3.0f, 6.0f, 0.0f), Quaternion::FromAxisAngle(Vector4(1.0f, 1.0f, 0.0f, 0.0f), 0.7f),
               Vector4(0.0f, -2.0f, 1.0f, 0.0f));
    tumbling->SetAngularVelocity(Vector4(2.0f, 0.5f, -1.0f, 0.0f));
    AddBox(scene, Vector4(-4.0f, 0.5f, 4.0f, 0.0f), upright, Vector4(4.0f, 0.0f, 0.0f, 0.0f));
    AddBox(scene, Vector4(-1.0f, 0.5f, 4.2f, 0.0f), upright, Vector4(-2.0f, 0.0f, 0.0f, 0.0f));
}

uint64_t HashContactSceneAfterSteps(int steps)
{
    BroadphaseRegionScene scene(24);
    BuildContactScene(scene);
    for (int step = 0; step < steps; ++step)
        scene.World().Step(ScopedPhysicsWorld::kFixedStep);
    const BodyPool& pool = *scene.World().m_bodyPool;
    for (int32_t index = 0; index < pool.GetActiveCount(); ++index)
        EXPECT_GT(pool.GetActive(index)->GetPosition().y, kLowestBoxCentre) << "body " << index << " sank";
    return HashActiveTransforms(scene.World());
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

// The same for bodies that collide: boxes landing on the ground, on each other and on static items,
// sliding, pushed apart and falling asleep.
TEST(WorldStepDeterminism, AFixedSceneWithContactsGivesTheSameTransformsInEveryBuild)
{
    const uint64_t hash = HashContactSceneAfterSteps(600);
    EXPECT_EQ(hash, HashContactSceneAfterSteps(600)) << "two runs in one process differ";
    EXPECT_EQ(hash, 0x67CB27180242C28Full) << std::hex << "hash 0x" << hash;
}
