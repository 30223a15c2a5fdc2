/*
 * Checks the push ApplyBlast gives a body, by distance, motion state and shape, and how impulses,
 * forces and torques act on bodies that are awake, asleep or frozen. Most blast tests call
 * ApplyBlast directly on one body, while one leaves a pending blast for the world step to apply.
 * Gravity is switched off in these worlds, so a velocity read back comes from the push alone. The
 * bodies share one mass and inertia, picked to keep the expected numbers simple.
 */
#include "physics/dynamics/Blast.h"

#include "physics/world/PhysicsBody.h"

#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kBlastRadius = 10.0f;
// Compared directly with the resulting speed of a body of mass 3, so the strength is a speed and
// not a momentum.
constexpr float kStrength = 4.0f;
const Vector4 kCentre(0.0f, 0.0f, 0.0f, 0.0f);
const Vector4 kNoGravity(0.0f, 0.0f, 0.0f, 0.0f);

// With mass 3 an impulse of 3 changes the speed by 1. With unit inertia the angular velocity has
// the same numbers as the angular momentum. `shapes` may be left null where the shape plays no
// part.
PhysicsBody* AddAt(PhysicsWorld& world, const Vector4& position, ShapeSet* shapes = nullptr)
{
    PhysicsBody* body = nullptr;
    EXPECT_EQ(world.AddBody(shapes, position, Quaternion::Identity(), body), 2);
    body->SetMass(3.0f);
    body->SetInertia({1.0f, 1.0f, 1.0f, 0.0f});
    return body;
}
} // namespace

struct FalloffCase
{
    float m_distance;
    float m_speed;
};

class BlastFalloff : public testing::TestWithParam<FalloffCase>
{
};

TEST_P(BlastFalloff, FullWithinHalfTheRadiusThenLinearToNothing)
{
    ScopedPhysicsWorld world({}, kNoGravity);
    PhysicsBody* const body = AddAt(*world.Get(), {GetParam().m_distance, 0.0f, 0.0f, 0.0f});
    ApplyBlast(body->m_motion, *body, kCentre, kBlastRadius, kStrength);
    const Vector4 v = body->GetLinearVelocity();
    EXPECT_NEAR(v.Length3(), GetParam().m_speed, 1e-5f);
    // Outside the radius the velocity is zero, and its direction would be 0 / 0.
    if (GetParam().m_speed > 0.0f)
    {
        // Away from the centre and lifted: aimed at a point half the radius above the body.
        const float d = GetParam().m_distance;
        // The push points along (d, 5, 0) for a body at distance d on the x axis: the slope is 5 /
        // 3 at 3 m and 5 / 7.5 at 7.5 m.
        EXPECT_NEAR(v.y / v.x, 0.5f * kBlastRadius / d, 1e-4f);
    }
}

// One case for each part of the curve. 3 lies within half the radius and gets the full 4; 7.5 gets
// (10 - 7.5) / 5 = 0.5 of it, which is 2; 10.5 lies outside and gets nothing.
INSTANTIATE_TEST_SUITE_P(Distances, BlastFalloff,
                         testing::Values(FalloffCase{3.0f, kStrength}, FalloffCase{7.5f, 0.5f * kStrength},
                                         FalloffCase{10.5f, 0.0f}),
                         [](const testing::TestParamInfo<FalloffCase>& entry) {
                             return TestNames::Join("Distance", entry.param.m_distance, "Speed", entry.param.m_speed);
                         });

TEST(Blast, FrozenKinematicAndImmovableBodiesIgnoreIt)
{
    ScopedPhysicsWorld world({}, kNoGravity);
    PhysicsBody* const frozen = AddAt(*world.Get(), {3.0f, 0.0f, 0.0f, 0.0f});
    PhysicsBody* const kinematic = AddAt(*world.Get(), {0.0f, 0.0f, 3.0f, 0.0f});
    PhysicsBody* const immovable = AddAt(*world.Get(), {-3.0f, 0.0f, 0.0f, 0.0f});
    frozen->Freeze();
    kinematic->SetKinematic();
    immovable->MakeImmovable();
    for (PhysicsBody* body : {frozen, kinematic, immovable})
    {
        // All three bodies are 3 m from the centre, where an ordinary body would get the full
        // speed, so a zero here is due to their state.
        ApplyBlast(body->m_motion, *body, kCentre, kBlastRadius, kStrength);
        EXPECT_FLOAT_EQ(body->m_motion.m_linearVelocity.Length3(), 0.0f);
    }
}

TEST(Blast, ALongBodyIsTurnedAcrossThePush)
{
    ScopedPhysicsWorld world({}, kNoGravity);
    RayTestShapes plank;
    plank.MakeBox({2.0f, 0.1f, 0.1f, 0.0f}, 0); // long along x
    // Turned 45 degrees about y so the push along x meets the long axis at an angle.
    PhysicsBody* const body = AddAt(*world.Get(), {3.0f, 0.0f, 0.0f, 0.0f}, &plank.m_set);
    // The turn has to come before the blast, which reads the body's orientation at the moment it
    // is applied. At 45 degrees the plank's long axis is neither along the push nor square to it.
    body->SetOrientation(Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, 0.785398f));
    ApplyBlast(body->m_motion, *body, kCentre, kBlastRadius, kStrength);
    EXPECT_GT(body->GetAngularMomentum().Length3(), 0.1f);

    // A sphere has no long axis.
    RayTestShapes ball;
    ball.m_shapes[0] =
        RayTestShapes::MakeShape(ECollisionShapeKind_Sphere, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0);
    ball.Build(1, 1.0f);
    // The same distance on the other side of the centre, so the ball gets a push as strong as the
    // plank's and only the shape differs.
    PhysicsBody* const round = AddAt(*world.Get(), {-3.0f, 0.0f, 0.0f, 0.0f}, &ball.m_set);
    ApplyBlast(round->m_motion, *round, kCentre, kBlastRadius, kStrength);
    EXPECT_FLOAT_EQ(round->GetAngularMomentum().Length3(), 0.0f);
}

TEST(Blast, TheWorldStepAppliesAPendingBlastOnce)
{
    ScopedPhysicsWorld world({}, kNoGravity);
    PhysicsBody* const body = AddAt(*world.Get(), {3.0f, 0.0f, 0.0f, 0.0f});
    world->SetPendingBlast(kCentre, kBlastRadius, kStrength);
    world->Step(ScopedPhysicsWorld::kFixedStep);
    EXPECT_NEAR(body->GetLinearVelocity().Length3(), kStrength, 1e-5f);
    // Nothing slows the body between the steps, so the speed must still be 4. A blast left pending
    // would push it a second time.
    world->Step(ScopedPhysicsWorld::kFixedStep);
    EXPECT_NEAR(body->GetLinearVelocity().Length3(), kStrength, 1e-5f);
}

TEST(Impulse, AtAPointTurnsTheBodyAndRefusesFixedStates)
{
    ScopedPhysicsWorld world({}, kNoGravity);
    PhysicsBody* const body = AddAt(*world.Get(), {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(body->ApplyImpulseAtPoint({0.0f, 0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}), EMotionState_Awake);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().z, 1.0f);
    // The angular momentum is the lever crossed with the impulse: (1, 0, 0) cross (0, 0, 3) is (0,
    // -3, 0).
    EXPECT_FLOAT_EQ(body->GetAngularMomentum().y, -3.0f);
    EXPECT_FLOAT_EQ(body->GetAngularVelocity().y, -3.0f);

    body->Freeze();
    // The call answers the body's motion state, so a refusal shows as Frozen. The body moved at 1
    // along z before Freeze, so the zero below also shows that freezing cleared that velocity.
    EXPECT_EQ(body->ApplyImpulseAtPoint({0.0f, 0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}), EMotionState_Frozen);
    EXPECT_FLOAT_EQ(body->m_motion.m_linearVelocity.z, 0.0f); // frozen bodies hold still, and stay so
}

TEST(Impulse, AnAsleepBodyIsWokenByAnImpulseOrAForce)
{
    ScopedPhysicsWorld world({}, kNoGravity);
    PhysicsBody* const body = AddAt(*world.Get(), {0.0f, 0.0f, 0.0f, 0.0f});
    body->PutToSleep();
    const Vector4 push(3.0f, 0.0f, 0.0f, 0.0f);
    // Waking must not swallow the impulse: the body both wakes and gets 3 / 3 = 1 along x.
    body->ApplyImpulse(&push, nullptr);
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1.0f);

    // The body is put back to sleep before each call, so each one has to wake it by itself. The
    // force and torque must also still be stored after the waking.
    body->PutToSleep();
    body->SetForce(push);
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_FLOAT_EQ(body->m_motion.m_force.x, 3.0f);
    body->PutToSleep();
    body->SetTorque(push);
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_FLOAT_EQ(body->m_motion.m_torque.x, 3.0f);
}
