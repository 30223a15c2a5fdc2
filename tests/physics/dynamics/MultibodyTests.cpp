/*
 * Drives whole articulations through the solver and compares them with closed-form motion or
 * conserved quantities. Pendulum is one link hinged to the world; FreeChain is a free root with an
 * arm and a tip. A test usually writes joint angles and rates directly, brings the bodies or
 * impulse inertias up to date, then steps, solves or applies an impulse. Joint state lives in the
 * articulation's arrays, indexed by link, and the bodies' poses and velocities follow from it. The
 * last tests cover joints and masses that cannot be solved.
 */
#include "physics/dynamics/MultibodyImpulse.h"
#include "physics/dynamics/MultibodySolver.h"

#include "physics/dynamics/ArticulationPose.h"

#include "core/maths/FiniteChecks.h"
#include "tests/physics/dynamics/ArticulationTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace ArticulationTestScene;

namespace
{
constexpr float kStep = ScopedPhysicsWorld::kFixedStep;
const Vector4 kMultibodyNoGravity(0.0f, 0.0f, 0.0f, 0.0f);

/// A rod of unit mass hinged to the world about z, its centre 1 m along x from the hinge.
struct Pendulum
{
    Articulation* m_articulation = nullptr;
    PhysicsBody* m_body = nullptr;

    explicit Pendulum(PhysicsWorld& world)
    {
        // The body's centre is at x = 1 and the hinge point is (-1, 0, 0) in the body, so the
        // joint starts closed at the world origin with angle 0.
        m_body = AddBody(world, kAxisX);
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(CreateArticulation(world, m_body, m_articulation), 2);
        HingeToWorld(m_articulation, kOrigin, Vector4(-1.0f, 0.0f, 0.0f, 0.0f));
    }

    // The hinged body is itself the first link, so its joint value is at index 0. In FreeChain
    // that index belongs to the free root, and the arm and tip use 1 and 2.
    float Angle() const { return m_articulation->m_jointAngles[0]; }
    float Rate() const { return m_articulation->m_jointRates[0]; }
    ArticulationLink& Link() const { return *m_body->m_link; }
};

/// A free root with two links hinged about different axes and given different masses.
struct FreeChain
{
    Articulation* m_articulation = nullptr;
    PhysicsBody* m_root = nullptr;
    PhysicsBody* m_arm = nullptr;
    PhysicsBody* m_tip = nullptr;

    // The tip's joint type can be chosen so that the same chain tests a sliding joint as well as a
    // hinge. Both joints are freed of their default spring and damping, which would otherwise act
    // on every test of momentum.
    FreeChain(PhysicsWorld& world, int32_t tipJoint = EJointType_Hinge)
    {
        m_root = AddBody(world, kOrigin, 2.0f, Vector4(0.3f, 0.2f, 0.4f, 0.0f),
                         Quaternion::FromAxisAngle(Vector4(1.0f, 1.0f, 0.0f, 0.0f), 0.3f));
        m_arm = AddBody(world, kAxisX, 1.0f, Vector4(0.1f, 0.15f, 0.1f, 0.0f));
        m_tip = AddBody(world, kAxisX, 0.5f, Vector4(0.05f, 0.05f, 0.05f, 0.0f));
        EXPECT_EQ(CreateArticulation(world, m_root, m_articulation), 2);
        EXPECT_EQ(Join(m_arm, m_root, Vector4(0.5f, 0.0f, 0.0f, 0.0f), Vector4(-0.5f, 0.0f, 0.0f, 0.0f)), 2);
        EXPECT_EQ(Join(m_tip, m_arm, Vector4(0.5f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.3f, -0.2f, 0.0f), kAxisY, tipJoint),
                  2);
        MakeJointFree(m_arm);
        MakeJointFree(m_tip);
    }

    std::vector<PhysicsBody*> Bodies() const { return {m_root, m_arm, m_tip}; }
};

PhysicsWorldCapacities RoomForChains()
{
    PhysicsWorldCapacities capacities;
    capacities.m_linksPerArticulation = 4;
    return capacities;
}

/// Steps with a solve on every sub-step, for comparisons with the exact motion.
void StepSolvingEveryTime(Articulation& articulation, float dt, int steps)
{
    for (int step = 0; step < steps; ++step)
    {
        // The parity decides whether a sub-step solves or reuses the last accelerations. Setting
        // it back to 0 before each step forces a solve, which removes the error of the reused
        // half.
        articulation.m_solveParity = 0;
        StepArticulation(articulation, dt);
    }
}
} // namespace

TEST(Multibody, AHingedRodAcceleratesAsGravityTurnsIt)
{
    ScopedPhysicsWorld world;
    Pendulum pendulum(*world.Get());
    MakeJointFree(pendulum.m_body);
    // The moment of 1 kg at 1 m plus the body's own 0.1. At q = 0 gravity then gives -10 / 1.1,
    // about -9.09 rad/s².
    const float momentAboutHinge = 1.0f + 0.1f;
    for (float q : {0.0f, 0.5f, 1.0f, -2.0f})
    {
        SetLinkJointValue(*pendulum.m_body, q);
        // The solver takes the direction of gravity's lever from the body's pose, so the body has
        // to be placed after the angle is set and before solving.
        PlaceLinkBody(*pendulum.m_body);
        SolveAccelerations(*pendulum.m_articulation);
        EXPECT_NEAR(pendulum.Link().m_jointAcceleration, -10.0f * std::cos(q) / momentAboutHinge, 1e-4f) << "q " << q;
    }
}

TEST(Multibody, ForceAndTorqueAccumulatorsDriveTheLinks)
{
    ScopedPhysicsWorld world;
    Pendulum pendulum(*world.Get());
    MakeJointFree(pendulum.m_body);
    SetLinkJointValue(*pendulum.m_body, 0.5f);
    PlaceLinkBody(*pendulum.m_body);
    // A force that holds the weight leaves no acceleration; a torque about the hinge axis turns it.
    pendulum.m_body->m_motion.m_force = Vector4(0.0f, 10.0f, 0.0f, 0.0f);
    SolveAccelerations(*pendulum.m_articulation);
    EXPECT_NEAR(pendulum.Link().m_jointAcceleration, 0.0f, 1e-5f);
    // The holding force is still in its accumulator, since solving does not clear it, so the
    // weight stays balanced and the torque acts alone: 2.2 / 1.1 = 2 rad/s².
    pendulum.m_body->m_motion.m_torque = Vector4(0.0f, 0.0f, 2.2f, 0.0f);
    SolveAccelerations(*pendulum.m_articulation);
    EXPECT_NEAR(pendulum.Link().m_jointAcceleration, 2.0f, 1e-5f);
}

TEST(Multibody, AFreeRootAloneAcceleratesAsARigidBody)
{
    ScopedPhysicsWorld world;
    PhysicsBody* body = AddBody(*world.Get(), kOrigin, 2.0f, Vector4(0.5f, 1.0f, 2.0f, 0.0f),
                                Quaternion::FromAxisAngle(Vector4(1.0f, -2.0f, 0.5f, 0.0f), 1.1f));
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), body, articulation), 2);
    MotionState& motion = body->m_motion;
    motion.m_force = Vector4(4.0f, 0.0f, -2.0f, 0.0f);
    motion.m_torque = Vector4(1.0f, 2.0f, 3.0f, 0.0f);
    SolveAccelerations(*articulation);
    const SpatialVector& acceleration = body->m_link->m_acceleration;
    // (F + m g) / m and the world inverse inertia times the torque (no spin yet).
    EXPECT_TRUE(Near3(motion.RotateToWorld(acceleration.m_second), Vector4(2.0f, -10.0f, -1.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(Near3(motion.RotateToWorld(acceleration.m_first), motion.ApplyWorldInverseInertia(motion.m_torque), 1e-4f));
}

TEST(Multibody, AHingeOnAFixedRootRestsWhereItsSpringHoldsGravity)
{
    ScopedPhysicsWorld world;
    Pendulum pendulum(*world.Get()); // default stiffness 10, damping 1
    // Forty seconds at 120 sub-steps a second give the damping time to use up the swing, so the
    // angle is read at rest.
    for (int step = 0; step < 120 * 40; ++step)
        world->Step(kStep);
    // 10 q = -10 cos q: the spring balances the weight of the rod 1 m out.
    const float q = pendulum.Angle();
    EXPECT_NEAR(q, -0.7390851f, 1e-3f);
    EXPECT_NEAR(10.0f * q + 10.0f * std::cos(q), 0.0f, 1e-2f);
    EXPECT_NEAR(pendulum.Rate(), 0.0f, 1e-3f);
    // The body hangs where the joint puts it.
    EXPECT_TRUE(Near3(pendulum.m_body->GetPosition(), Vector4(std::cos(q), std::sin(q), 0.0f, 0.0f), 1e-4f));
    // Coming to rest does not put this articulation to sleep; the spring and gravity are still
    // being balanced on each step.
    EXPECT_EQ(pendulum.m_body->GetMotionState(), EMotionState_Awake);
}

// Sub-steps 0, 2, 4 and 6 solve and the one after each reuses the result, so the values agree
// exactly within a pair and differ between pairs.
TEST(Multibody, AccelerationsAreSolvedOnEverySecondSubStep)
{
    ScopedPhysicsWorld world;
    Pendulum pendulum(*world.Get());
    std::vector<float> accelerations;
    for (int step = 0; step < 8; ++step)
    {
        StepArticulation(*pendulum.m_articulation, kStep);
        accelerations.push_back(pendulum.Link().m_jointAcceleration);
    }
    for (int pair = 0; pair < 4; ++pair)
        EXPECT_EQ(accelerations[2 * pair], accelerations[2 * pair + 1]) << "pair " << pair;
    for (int pair = 1; pair < 4; ++pair)
        EXPECT_NE(accelerations[2 * pair], accelerations[2 * pair - 1]) << "pair " << pair;
}

// A slow joint past its limit is handled at the joint itself. The angle first moves by the old
// rate for one step and is then pushed 0.001 back towards the range, while the rate turns round by
// the restitution: 0.03 becomes -0.015. Gravity and the spring are off so that nothing else alters
// the rate.
TEST(Multibody, ASlowJointBouncesOffItsLimit)
{
    struct Case
    {
        float m_angle;
        float m_rate;
        float m_expectedAngleChange;
    };
    // Past the upper limit moving out, past the lower limit moving out.
    const Case cases[] = {{0.2f, 0.03f, 0.03f * kStep - 0.001f}, {-0.2f, -0.03f, -0.03f * kStep + 0.001f}};
    for (const Case& c : cases)
    {
        ScopedPhysicsWorld world(PhysicsWorldCapacities{}, kMultibodyNoGravity);
        Pendulum pendulum(*world.Get());
        MakeJointFree(pendulum.m_body);
        SetJointUpperLimit(pendulum.m_body, 0.1f);
        SetJointLowerLimit(pendulum.m_body, -0.1f);
        SetJointLimitRestitution(pendulum.m_body, 0.5f);
        pendulum.m_articulation->m_jointAngles[0] = c.m_angle;
        pendulum.m_articulation->m_jointRates[0] = c.m_rate;
        StepArticulation(*pendulum.m_articulation, kStep);
        EXPECT_FLOAT_EQ(pendulum.Rate(), -0.5f * c.m_rate);
        EXPECT_NEAR(pendulum.Angle() - c.m_angle, c.m_expectedAngleChange, 1e-6f);
    }
}

TEST(Multibody, AFastJointIsStoppedByAnImpulseTheTreeFeels)
{
    ScopedPhysicsWorld world(RoomForChains(), kMultibodyNoGravity);
    FreeChain chain(*world.Get());
    Articulation& articulation = *chain.m_articulation;
    SetJointUpperLimit(chain.m_arm, 0.1f);
    SetJointLimitRestitution(chain.m_arm, 0.5f);
    articulation.m_jointAngles[1] = 0.15f;
    articulation.m_jointRates[1] = 0.2f;
    // Writing a rate into the array does not touch the bodies, so their velocities are brought
    // into line before the step uses them.
    UpdateLinkVelocities(articulation);

    StepArticulation(articulation, kStep);
    // The rate as the step found it at the limit, then reversed to -restitution times that.
    const float rateAtLimit = 0.2f + chain.m_arm->m_link->m_jointAcceleration * kStep;
    EXPECT_NEAR(articulation.m_jointRates[1], -0.5f * rateAtLimit, 1e-6f);
    EXPECT_GT(articulation.m_jointAngles[1], 0.15f); // an impulse does not push the joint back
    // The root recoils from the same impulse.
    EXPECT_GT(chain.m_root->GetLinearVelocity().Length3(), 1e-3f);
}

TEST(Multibody, AJointImpulseIsInternalToTheTree)
{
    ScopedPhysicsWorld world(RoomForChains(), kMultibodyNoGravity);
    FreeChain chain(*world.Get());
    Articulation& articulation = *chain.m_articulation;
    articulation.m_jointRates[2] = 0.7f;
    UpdateLinkVelocities(articulation);
    // The impulse functions work from inertias prepared for the current pose, so these are rebuilt
    // before the first impulse.
    RebuildImpulseInertias(articulation);
    const Vector4 momentum = LinearMomentum(chain.Bodies());
    const Vector4 angularMomentum = AngularMomentum(chain.Bodies());

    ASSERT_TRUE(ApplyJointRateChange(*chain.m_tip, -1.2f));
    EXPECT_NEAR(articulation.m_jointRates[2], 0.7f - 1.2f, 1e-5f);
    // The arm's own joint was at rest and must start to turn, because the tip's impulse reacts on
    // its parent. The parts move against each other, yet the totals below stay the same.
    EXPECT_NE(articulation.m_jointRates[1], 0.0f);
    EXPECT_TRUE(Near3(LinearMomentum(chain.Bodies()), momentum, 1e-5f));
    EXPECT_TRUE(Near3(AngularMomentum(chain.Bodies()), angularMomentum, 1e-5f));
}

TEST(Multibody, AMotorRampsUpOverTwentySolvesAndQuartersOnARestart)
{
    ScopedPhysicsWorld world;
    Pendulum pendulum(*world.Get());
    SetJointMotor(pendulum.m_body, 2.0f, 1.0f);
    ArticulationLink& link = pendulum.Link();
    link.m_motorRamp = 0.0f;
    for (int subStep = 1; subStep <= 40; ++subStep)
    {
        StepArticulation(*pendulum.m_articulation, kStep);
        // The ramp grows by 0.05 per solve, not per sub-step. Sub-steps 1 and 2 count as one
        // solve, 3 gives the second, and sub-step 40 the twentieth, where the ramp reaches 1.
        const int solves = (subStep + 1) / 2;
        ASSERT_NEAR(link.m_motorRamp, 0.05f * static_cast<float>(solves), 1e-5f) << "after sub-step " << subStep;
    }
    EXPECT_EQ(link.m_motorRamp, 1.0f);
    // Sub-step 41 solves again, so this checks that the ramp stops at exactly 1 instead of growing
    // further.
    StepArticulation(*pendulum.m_articulation, kStep);
    EXPECT_EQ(link.m_motorRamp, 1.0f);

    // Any pending start is acted on at the next solve: the full ramp falls to a quarter, the usual
    // 0.05 is added to make 0.30, and the mark is cleared so that it happens only once.
    link.m_motorStarted = 0.01f;
    StepArticulation(*pendulum.m_articulation, kStep); // no solve on this one
    StepArticulation(*pendulum.m_articulation, kStep);
    EXPECT_NEAR(link.m_motorRamp, 0.25f + 0.05f, 1e-6f);
    EXPECT_EQ(link.m_motorStarted, 0.0f);
}

TEST(Multibody, AMotorDrivesItsJointToTheTarget)
{
    ScopedPhysicsWorld world;
    Pendulum pendulum(*world.Get());
    SetJointMotor(pendulum.m_body, 3.0f, 3.0f);
    SetJointMotorTarget(pendulum.m_body, 0.5f);
    for (int step = 0; step < 120 * 5; ++step)
        world->Step(kStep);
    EXPECT_NEAR(pendulum.Angle(), 0.5f, 1e-2f);
    // The stored error is target minus angle, so its sign tells which way the motor still has to
    // push. Gravity acts throughout, and the motor has to hold the rod up as well as turn it.
    EXPECT_NEAR(pendulum.Link().m_motorError, 0.5f - pendulum.Angle(), 1e-2f);
}

TEST(Multibody, AFreeChainKeepsItsMomentum)
{
    for (int32_t tipJoint : {EJointType_Hinge, EJointType_Slide})
    {
        ScopedPhysicsWorld world(RoomForChains(), kMultibodyNoGravity);
        FreeChain chain(*world.Get(), tipJoint);
        chain.m_articulation->m_jointRates[1] = 2.0f;
        chain.m_articulation->m_jointRates[2] = -3.0f;
        chain.m_root->SetAngularVelocity(Vector4(0.5f, -1.0f, 0.2f, 0.0f));
        UpdateLinkVelocities(*chain.m_articulation);
        const Vector4 momentum = LinearMomentum(chain.Bodies());
        const Vector4 angularMomentum = AngularMomentum(chain.Bodies());

        // Half a second in steps of 1/2400 s. The fine step keeps the integration error within the
        // tolerances, so a real loss of momentum would stand out.
        StepSolvingEveryTime(*chain.m_articulation, 1.0f / 2400.0f, 1200);
        EXPECT_TRUE(Near3(LinearMomentum(chain.Bodies()), momentum, 5e-3f)) << "joint type " << tipJoint;
        EXPECT_TRUE(Near3(AngularMomentum(chain.Bodies()), angularMomentum, 1e-2f)) << "joint type " << tipJoint;
        // The tip's joint must have moved a good way, or the momentum checks would pass for a
        // chain that hardly moved.
        EXPECT_GT(std::fabs(chain.m_articulation->m_jointAngles[2]), 0.5f);
    }
}

TEST(Multibody, AnImpulseOnALinkMovesTheWholeTreeByExactlyThatImpulse)
{
    ScopedPhysicsWorld world(RoomForChains(), kMultibodyNoGravity);
    FreeChain chain(*world.Get());
    chain.m_articulation->m_jointAngles[1] = 0.4f;
    chain.m_articulation->m_jointAngles[2] = -0.3f;
    // The joints have no rate and there is no gravity, so this step only carries the new angles
    // into the poses. The inertias rebuilt next depend on those poses.
    StepArticulation(*chain.m_articulation, kStep); // poses for the angles
    RebuildImpulseInertias(*chain.m_articulation);
    const Vector4 momentum = LinearMomentum(chain.Bodies());
    const Vector4 angularMomentum = AngularMomentum(chain.Bodies());

    const SpatialVector impulse{Vector4(1.0f, 2.0f, 0.5f, 0.0f), Vector4(0.2f, 0.0f, 0.1f, 0.0f)};
    // The test response only predicts the velocity change. Momentum was recorded before it, so a
    // response that really moved the chain would upset the totals checked below.
    const SpatialVector predicted = TestImpulseResponse(*chain.m_tip, impulse);
    const Vector4 tipSpin = chain.m_tip->m_motion.m_angularVelocity;
    const Vector4 tipVelocity = chain.m_tip->m_motion.m_linearVelocity;
    PropagateImpulse(*chain.m_tip, impulse);

    const MotionState& tip = chain.m_tip->m_motion;
    const Vector4 worldImpulse = tip.RotateToWorld(impulse.m_first);
    // The impulse is given in the tip's axes at its centre. About the world origin its moment is
    // the rotated moment plus position × impulse, which is what the angular momentum sum has to
    // gain.
    const Vector4 worldMoment = tip.RotateToWorld(impulse.m_second).Add3(tip.m_position.Cross(worldImpulse));
    EXPECT_TRUE(Near3(LinearMomentum(chain.Bodies()), momentum.Add3(worldImpulse), 1e-4f));
    EXPECT_TRUE(Near3(AngularMomentum(chain.Bodies()), angularMomentum.Add3(worldMoment), 1e-4f));
    // The test response foretold the tip's own change.
    EXPECT_TRUE(Near3(tip.m_angularVelocity.Subtract(tipSpin), predicted.m_first, 1e-4f));
    EXPECT_TRUE(Near3(tip.m_linearVelocity.Subtract(tipVelocity), predicted.m_second, 1e-4f));
}

TEST(Multibody, ABlockingLinkKeepsImpulsesFromItsAncestors)
{
    ScopedPhysicsWorld world(RoomForChains(), kMultibodyNoGravity);
    FreeChain chain(*world.Get());
    // With this flag an impulse that reaches the arm goes into its joint and its descendants but
    // not on to the root. The inertias are rebuilt afterwards so that they match.
    SetJointFlag(chain.m_arm);
    RebuildImpulseInertias(*chain.m_articulation);
    const SpatialVector push{Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};

    PropagateImpulse(*chain.m_arm, push);
    EXPECT_EQ(chain.m_root->GetLinearVelocity().Length3(), 0.0f);
    EXPECT_EQ(chain.m_root->GetAngularVelocity().Length3(), 0.0f);
    EXPECT_GT(std::fabs(chain.m_articulation->m_jointRates[1]), 0.1f);
    EXPECT_NE(chain.m_articulation->m_jointRates[2], 0.0f); // the descendant follows

    // An impulse below the blocking link passes through the rest of the tree as far as the link.
    PropagateImpulse(*chain.m_tip, push);
    EXPECT_EQ(chain.m_root->GetLinearVelocity().Length3(), 0.0f);

    // Clearing the flag opens the way to the root again at once; the same push now moves it
    // without another rebuild.
    ClearJointFlag(chain.m_arm);
    PropagateImpulse(*chain.m_arm, push);
    EXPECT_GT(chain.m_root->GetLinearVelocity().Length3(), 0.1f);
}

TEST(Multibody, AnAsleepFreeRootKeepsItsLinksAsleepAndStill)
{
    ScopedPhysicsWorld world(RoomForChains());
    FreeChain chain(*world.Get());
    Articulation& articulation = *chain.m_articulation;
    articulation.m_jointRates[1] = 1.0f;
    chain.m_root->SetLinearVelocity(Vector4(0.0f, 3.0f, 0.0f, 0.0f));
    const Vector4 tipPosition = chain.m_tip->GetPosition();
    // The state is written directly so that the root's 3 m/s and the arm's joint rate are still
    // present when stepping begins. The step itself has to clear them and pass the sleep on to the
    // links.
    chain.m_root->m_motion.m_state = EMotionState_Asleep;
    for (int step = 0; step < 4; ++step)
        world->Step(kStep);
    EXPECT_EQ(chain.m_arm->GetMotionState(), EMotionState_Asleep);
    EXPECT_EQ(chain.m_tip->GetMotionState(), EMotionState_Asleep);
    EXPECT_EQ(articulation.m_jointRates[1], 0.0f);
    EXPECT_EQ(chain.m_root->GetLinearVelocity().Length3(), 0.0f);
    EXPECT_EQ(chain.m_tip->GetPosition().y, tipPosition.y);

    chain.m_root->Wake();
    // Waking the root reaches the links at once, before a step has run; the step after it only
    // shows that gravity moves them again.
    EXPECT_EQ(chain.m_tip->GetMotionState(), EMotionState_Awake);
    world->Step(kStep);
    EXPECT_LT(chain.m_tip->GetPosition().y, tipPosition.y);
}

TEST(Multibody, AnUnsolvableRootWritesTheGaussianErrorAndKeepsItsVelocity)
{
    ScopedPhysicsWorld world(RoomForChains(), kMultibodyNoGravity);
    FreeChain chain(*world.Get());
    // A root too light to carry the joint's reaction: its articulated inertia is singular.
    chain.m_root->SetMass(1e-7f);
    chain.m_root->SetInertia(Vector4(1e-7f, 1e-7f, 1e-7f, 0.0f));
    // The mass was changed after the chain was joined, so the impulse inertias have to be rebuilt
    // before the singular root shows up.
    RebuildImpulseInertias(*chain.m_articulation);

    // The error goes to standard output, so the capture encloses just the one call. The comparison
    // is exact and would also fail if the message were written twice.
    testing::internal::CaptureStdout();
    PropagateImpulse(*chain.m_arm, SpatialVector{Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)});
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "\n\nGAUSSIAN ERROR!!!!!!!\n\n");
    EXPECT_EQ(chain.m_root->GetLinearVelocity().Length3(), 0.0f);
    // The failure stops at the root: its velocity is left alone, while the arm's joint still takes
    // up its share of the impulse.
    EXPECT_NE(chain.m_articulation->m_jointRates[1], 0.0f);
}

namespace
{
/// One way a joint handed to AddArticulationLink can be unusable.
struct DegenerateJointCase
{
    const char* m_name;
    Vector4 m_childPoint;
    Vector4 m_axis;
    float m_childMass;
    Vector4 m_childInertia;
};

std::string DegenerateJointName(const testing::TestParamInfo<DegenerateJointCase>& info)
{
    // The test framework accepts only letters, digits and underscores in these names and needs
    // them to be unique, so m_name must not contain spaces.
    return info.param.m_name;
}

class DegenerateJoint : public testing::TestWithParam<DegenerateJointCase>
{
};

const float kMultibodyNaN = std::numeric_limits<float>::quiet_NaN();
const float kMultibodyInfinity = std::numeric_limits<float>::infinity();
const Vector4 kMultibodyUsableInertia(0.1f, 0.1f, 0.1f, 0.0f);
} // namespace

TEST_P(DegenerateJoint, IsRefusedAndLeavesTheBodyFree)
{
    const DegenerateJointCase& c = GetParam();
    ScopedPhysicsWorld world;
    PhysicsBody* const root = AddBody(*world.Get(), kOrigin);
    PhysicsBody* const child = AddBody(*world.Get(), kAxisX);
    // The mass and inertia are set before joining, because the check under test is made when the
    // link is added.
    child->SetMass(c.m_childMass);
    child->SetInertia(c.m_childInertia);
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*world.Get(), root, articulation), 2);

    // A refusal returns 1 and must not leave a half-made link: the child has no link and the
    // articulation still counts only its root.
    EXPECT_EQ(Join(child, root, Vector4(0.5f, 0.0f, 0.0f, 0.0f), c.m_childPoint, c.m_axis), 1);
    EXPECT_EQ(child->m_link, nullptr);
    EXPECT_EQ(articulation->m_linkCount, 1);
}

// In the case without inertia the zero is about y although the hinge turns about z, so one
// unusable component is enough to refuse the joint.
INSTANTIATE_TEST_SUITE_P(
    Joints, DegenerateJoint,
    testing::Values(
        DegenerateJointCase{"AxisWithoutLength", Vector4(-0.5f, 0.0f, 0.0f, 0.0f), kOrigin, 1.0f, kMultibodyUsableInertia},
        DegenerateJointCase{"AxisNotANumber", Vector4(-0.5f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, kMultibodyNaN, 1.0f, 0.0f),
                            1.0f, kMultibodyUsableInertia},
        DegenerateJointCase{"PointAtInfinity", Vector4(kMultibodyInfinity, 0.0f, 0.0f, 0.0f), kAxisZ, 1.0f,
                            kMultibodyUsableInertia},
        DegenerateJointCase{"ChildWithoutMass", Vector4(-0.5f, 0.0f, 0.0f, 0.0f), kAxisZ, 0.0f, kMultibodyUsableInertia},
        DegenerateJointCase{"ChildWithoutInertia", Vector4(-0.5f, 0.0f, 0.0f, 0.0f), kAxisZ, 1.0f,
                            Vector4(0.1f, 0.0f, 0.1f, 0.0f)},
        DegenerateJointCase{"ChildMassNotANumber", Vector4(-0.5f, 0.0f, 0.0f, 0.0f), kAxisZ, kMultibodyNaN,
                            kMultibodyUsableInertia}),
    DegenerateJointName);

TEST(Multibody, ALinkLosingItsMassAndInertiaLeavesEveryBodyFinite)
{
    ScopedPhysicsWorld world(RoomForChains());
    FreeChain chain(*world.Get());
    chain.m_root->SetLinearVelocity(Vector4(3.0f, 0.0f, 1.0f, 0.0f));
    // Made weightless after it was joined: its joint has no inertia about its axis (D = 0).
    chain.m_tip->SetMass(0.0f);
    chain.m_tip->SetInertia(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    for (int step = 0; step < 8; ++step)
    {
        world->Step(kStep);
        // An impulse after each step sends the weightless tip through the impulse path as well as
        // the acceleration solve; a division by its zero inertia in either would spread to the
        // other links.
        chain.m_arm->ApplyImpulse(&kAxisY, nullptr);
    }
    for (const PhysicsBody* body : chain.Bodies())
    {
        EXPECT_TRUE(IsFiniteTransform(body->GetTransform()));
        EXPECT_TRUE(IsFinite3(WorldLinearVelocity(*body)));
        EXPECT_TRUE(IsFinite3(WorldAngularVelocity(*body)));
    }
    // Adding the two values tests both at once, since a sum with an infinity or a NaN in it is
    // never finite, not even for infinities of opposite sign.
    for (int32_t index = 0; index < chain.m_articulation->m_linkCount; ++index)
        EXPECT_TRUE(std::isfinite(chain.m_articulation->m_jointAngles[index] + chain.m_articulation->m_jointRates[index]));
}
