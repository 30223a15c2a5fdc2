/*
 * Checks the motion integrator against answers known in closed form: the parabola of free fall, a
 * constant push, a steady torque and a spin about a fixed axis. A table pins the angular speeds at
 * which the rotation scheme changes, and another test runs each scheme by hand on the same fast
 * turn. The last test watches conserved quantities instead. Tests that write the angular momentum
 * directly recompute the orientation data before they rely on the angular velocity.
 */
#include "physics/world/Integrator.h"

#include "tests/physics/world/IntegratorTestState.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kStep = 1.0f / 120.0f;

MotionState RestingState(const Vector4& principalInertia = Vector4(1.0f, 1.0f, 1.0f, 0.0f))
{
    return MakeRestingMotionState(EMotionState_Awake, principalInertia);
}

// The angular velocity is derived from the momentum, so it is refreshed after the write. With unit
// inertia the two have equal numbers.
MotionState Spinning(const Vector4& angularMomentum)
{
    MotionState motion = RestingState();
    motion.m_angularMomentum = angularMomentum;
    motion.RecomputeOrientationData();
    return motion;
}

/// Angle between two orientations (radians).
float AngleBetween(const Quaternion& a, const Quaternion& b)
{
    // A quaternion and its negative are the same turn, hence the absolute value; dividing by the
    // lengths admits unnormalised input. The dot product is the cosine of half the angle, so a
    // quarter turn gives 0.7071 and 2 acos(0.7071) = 1.5708.
    const float cosine = std::fabs(a.Dot4(b)) / (a.Length4() * b.Length4());
    // Rounding can lift the cosine above 1, where acos gives NaN. One float step below 1 already
    // reads as about 7e-4 rad, which limits how tight a tolerance on this angle can be.
    return 2.0f * std::acos(std::fmin(1.0f, cosine));
}
} // namespace

struct IntegratorChoiceCase
{
    float m_angularSpeed; ///< rad/s
    ERotationIntegrator m_expected;
};

class IntegratorChoice : public testing::TestWithParam<IntegratorChoiceCase>
{
};

TEST_P(IntegratorChoice, FollowsTheAngularSpeedAtASubStepOf120Hz)
{
    const IntegratorChoiceCase& c = GetParam();
    EXPECT_EQ(ChooseRotationIntegrator(c.m_angularSpeed * c.m_angularSpeed, kStep), c.m_expected);
}

// The cases bracket both switches. In 1/120 s, 24 and 25 rad/s turn by 0.2 and 0.208 rad, 152 and
// 154 rad/s by 1.267 and 1.283 rad.
INSTANTIATE_TEST_SUITE_P(Speeds, IntegratorChoice,
                         testing::Values(IntegratorChoiceCase{0.0f, ERotationIntegrator_Euler},
                                         IntegratorChoiceCase{24.0f, ERotationIntegrator_Euler},
                                         IntegratorChoiceCase{25.0f, ERotationIntegrator_Midpoint},
                                         IntegratorChoiceCase{30.0f, ERotationIntegrator_Midpoint},
                                         IntegratorChoiceCase{152.0f, ERotationIntegrator_Midpoint},
                                         IntegratorChoiceCase{154.0f, ERotationIntegrator_CashKarp},
                                         IntegratorChoiceCase{200.0f, ERotationIntegrator_CashKarp}),
                         [](const testing::TestParamInfo<IntegratorChoiceCase>& entry) {
                             return TestNames::Join("AngularSpeed", entry.param.m_angularSpeed, "Expected",
                                                    entry.param.m_expected);
                         });

TEST(Integrator, FreeFallFollowsTheExactParabola)
{
    MotionState motion = RestingState();
    for (int step = 1; step <= 240; ++step)
    {
        IntegrateMotion(motion, kStep);
        const float t = static_cast<float>(step) * kStep;
        // First-order schemes would be off by about 5 t h (0.08 m at 2 s).
        ASSERT_NEAR(motion.m_position.y, -5.0f * t * t, 2e-4f * (1.0f + t * t)) << "after " << step << " steps";
        ASSERT_NEAR(motion.m_linearVelocity.y, -10.0f * t, 1e-4f * (1.0f + t));
    }
    EXPECT_EQ(motion.m_position.w, 0.0f);
    EXPECT_EQ(motion.m_linearVelocity.w, 0.0f);
}

TEST(Integrator, ForceAddsToGravityOverTheMass)
{
    MotionState motion = RestingState();
    motion.m_mass = 4.0f;
    motion.m_force = Vector4(8.0f, 40.0f, 0.0f, 0.0f); // (2, 10) m/s² cancels gravity vertically
    motion.m_linearVelocity = Vector4(1.0f, 0.0f, -3.0f, 0.0f);
    for (int step = 0; step < 120; ++step)
        IntegrateMotion(motion, kStep);
    // 120 steps make 1 s at a net acceleration of (2, 0, 0): x gains 1 from the starting speed and
    // 1 from the push, and the speed grows from 1 to 3.
    EXPECT_NEAR(motion.m_position.x, 1.0f + 0.5f * 2.0f, 1e-4f);
    EXPECT_NEAR(motion.m_position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(motion.m_position.z, -3.0f, 1e-4f);
    EXPECT_NEAR(motion.m_linearVelocity.x, 3.0f, 1e-4f);
    // The accumulator is the caller's to clear.
    EXPECT_EQ(motion.m_force.y, 40.0f);
}

TEST(Integrator, TorqueChangesTheMomentumLinearly)
{
    // Equal moments make the angular velocity half the momentum in any orientation: 0.5 s of unit
    // torque gives 0.5 and so 0.25 rad/s.
    MotionState motion = RestingState(Vector4(2.0f, 2.0f, 2.0f, 0.0f));
    motion.m_torque = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    for (int step = 0; step < 60; ++step)
        IntegrateMotion(motion, kStep);
    EXPECT_NEAR(motion.m_angularMomentum.z, 0.5f, 1e-5f);
    EXPECT_NEAR(motion.m_angularVelocity.z, 0.25f, 1e-5f);
    // A sphere under constant torque turns by ½ α t² = ½ 0.5 0.25 about z.
    EXPECT_NEAR(AngleBetween(motion.m_orientation, Quaternion::FromAxisAngle(Vector4(0.0f, 0.0f, 1.0f, 0.0f), 0.0625f)),
                0.0f, 2e-3f);
}

TEST(Integrator, HigherOrderStepsFollowAFastSpinMoreClosely)
{
    // One sub-step of a spin about a principal axis, compared with the exact turn.
    const float speed = 200.0f;
    const Quaternion exact = Quaternion::FromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), speed * kStep);
    // Indexed by the enum value, so the three schemes must stay numbered 0 to 2. The turn is 200 /
    // 120 = 1.667 rad in one step, large enough to tell them apart.
    float error[3];
    for (int integrator = ERotationIntegrator_Euler; integrator <= ERotationIntegrator_CashKarp; ++integrator)
    {
        MotionState motion = Spinning(Vector4(0.0f, speed, 0.0f, 0.0f));
        IntegrateRotation(motion, kStep, static_cast<ERotationIntegrator>(integrator));
        motion.RecomputeOrientationData();
        error[integrator] = AngleBetween(motion.m_orientation, exact);
    }
    EXPECT_LT(error[ERotationIntegrator_Midpoint], error[ERotationIntegrator_Euler] * 0.5f);
    EXPECT_LT(error[ERotationIntegrator_CashKarp], error[ERotationIntegrator_Midpoint] * 0.1f);
    EXPECT_LT(error[ERotationIntegrator_CashKarp], 2e-3f);
}

TEST(Integrator, TorqueFreeTumblingKeepsMomentumAndUnitOrientation)
{
    // An asymmetric body spun about an axis near its intermediate axis tumbles; its momentum stays
    // and its kinetic energy stays close, across all three integrators.
    MotionState motion = RestingState(Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    motion.m_gravity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4 momentum(0.1f, 60.0f, 0.2f, 0.0f);
    motion.m_angularMomentum = momentum;
    motion.RecomputeOrientationData();
    // Body and world axes still coincide, so the angular velocity is about (0.1, 30, 0.067) and
    // the energy about ½ 30 60 = 900, with 45 allowed as drift.
    const float energy = 0.5f * motion.m_angularVelocity.Dot3(momentum);
    for (int step = 0; step < 600; ++step)
        IntegrateMotion(motion, kStep);
    // Compared exactly, because without torque there is nothing to add to the momentum.
    EXPECT_EQ(motion.m_angularMomentum.y, momentum.y);
    EXPECT_NEAR(motion.m_orientation.Length4(), 1.0f, 1e-5f);
    EXPECT_NEAR(0.5f * motion.m_angularVelocity.Dot3(momentum), energy, energy * 0.05f);
}
