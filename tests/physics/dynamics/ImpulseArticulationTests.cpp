/*
 * Checks that ApplyImpulse on a body belonging to an articulation acts on the articulation and not
 * on that body alone. One test uses a lone root, which must behave as an ordinary rigid body; the
 * other pushes a child and adds up the momentum of both links.
 */
#include "physics/world/PhysicsBody.h"

#include "tests/physics/dynamics/ArticulationTestScene.h"

#include <gtest/gtest.h>

#include <array>

using namespace ArticulationTestScene;

TEST(ImpulseOnLinks, AFreeRootAloneMovesAsARigidBody)
{
    ScopedPhysicsWorld world;
    PhysicsBody* const body = AddBody(*world.Get(), kOrigin, 2.0f);
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), body, articulation), 2);
    const Vector4 push(4.0f, 0.0f, -2.0f, 0.0f);
    body->ApplyImpulse(&push, nullptr);
    // A link stores its velocity in its own axes, so the helper is used to compare in world axes.
    // The result is the impulse over 2 kg: (4, 0, -2) becomes (2, 0, -1).
    const Vector4 v = WorldLinearVelocity(*body);
    EXPECT_NEAR(v.x, 2.0f, 1e-4f);
    EXPECT_NEAR(v.z, -1.0f, 1e-4f);
}

TEST(ImpulseOnLinks, AnImpulseOnAChildMovesTheWholeFreeArticulation)
{
    ScopedPhysicsWorld world;
    PhysicsBody* const root = AddBody(*world.Get(), kOrigin, 2.0f);
    PhysicsBody* const child = AddBody(*world.Get(), Vector4(1.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), root, articulation), 2);
    // The joint points lie half a metre from each centre and meet at x = 0.5, midway between the
    // bodies.
    ASSERT_EQ(Join(child, root, Vector4(0.5f, 0.0f, 0.0f, 0.0f), Vector4(-0.5f, 0.0f, 0.0f, 0.0f)), 2);
    MakeJointFree(child);
    // Sleep is set last, after the joint is made, so that waking can only come from the impulse.
    // It is given to the child, yet the root has to wake too.
    root->PutToSleep();
    const Vector4 push(0.0f, 3.0f, 0.0f, 0.0f);
    child->ApplyImpulse(&push, nullptr);
    // The whole articulation is woken and carries exactly the impulse's momentum.
    EXPECT_EQ(root->GetMotionState(), EMotionState_Awake);
    EXPECT_EQ(child->GetMotionState(), EMotionState_Awake);
    const Vector4 momentum = LinearMomentum(std::array<PhysicsBody*, 2>{root, child});
    EXPECT_NEAR(momentum.x, 0.0f, 1e-4f);
    EXPECT_NEAR(momentum.y, 3.0f, 1e-4f);
}
