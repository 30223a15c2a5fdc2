/*
 * Advances a free body by one sub-step: position and linear velocity in closed form, then
 * orientation and angular momentum by a formula picked from the angular speed at the start of the
 * step. All three formulas take the stored spin as their first slope, so it must match the
 * orientation and momentum on entry; IntegrateMotion recomputes it at the end, ready for the next
 * sub-step. Later slopes come from EvaluateSpin on trial values, which leaves the body untouched.
 */
#include "physics/world/Integrator.h"

#include <cmath>

namespace
{
/// e = kSpeedWeight |ω|²: the rotation's stiffness measure.
constexpr float kSpeedWeight = 0.0004f;
/// c: the error budget the integrator is held to per step (1/60000).
constexpr float kErrorBudget = 1.6666667e-5f;

// The Cash-Karp tableau (only the fifth-order weights are used: the step is not adapted).
constexpr float kA21 = 1.0f / 5.0f;
constexpr float kA31 = 3.0f / 40.0f, kA32 = 9.0f / 40.0f;
constexpr float kA41 = 3.0f / 10.0f, kA42 = -9.0f / 10.0f, kA43 = 6.0f / 5.0f;
constexpr float kA51 = -11.0f / 54.0f, kA52 = 5.0f / 2.0f, kA53 = -70.0f / 27.0f, kA54 = 35.0f / 27.0f;
constexpr float kA61 = 1631.0f / 55296.0f, kA62 = 175.0f / 512.0f, kA63 = 575.0f / 13824.0f,
                kA64 = 44275.0f / 110592.0f, kA65 = 253.0f / 4096.0f;
// Each node is the sum of its row of kA, for example 3/40 + 9/40 = 3/10 for the third stage, so a
// trial orientation and its momentum belong to the same instant.
constexpr float kC2 = 1.0f / 5.0f, kC3 = 3.0f / 10.0f, kC4 = 3.0f / 5.0f, kC5 = 1.0f, kC6 = 7.0f / 8.0f;
constexpr float kB1 = 37.0f / 378.0f, kB3 = 250.0f / 621.0f, kB4 = 125.0f / 594.0f, kB6 = 512.0f / 1771.0f;

Quaternion Offset(const Quaternion& q, const Vector4& delta)
{
    // The sum is in general off unit length; EvaluateSpin normalises trial values and
    // IntegrateMotion the final one.
    return Quaternion(q.Add(delta));
}

/// Momentum after t seconds of the constant torque.
Vector4 MomentumAt(const MotionState& motion, float t)
{
    return motion.m_angularMomentum.Add3(motion.m_torque.Scale3(t));
}

Quaternion SpinAt(const MotionState& motion, const Quaternion& q, float t)
{
    return EvaluateSpin(q, MomentumAt(motion, t), motion.m_principalInertia);
}

void EulerStep(MotionState& motion, float h)
{
    motion.m_orientation = Offset(motion.m_orientation, motion.m_spin.Scale(h));
}

void MidpointStep(MotionState& motion, float h)
{
    const float half = h * 0.5f;
    const Quaternion middle = Offset(motion.m_orientation, motion.m_spin.Scale(half));
    const Quaternion spin = SpinAt(motion, middle, half);
    // The full step starts again from the original orientation; the middle one serves just to find
    // the slope.
    motion.m_orientation = Offset(motion.m_orientation, spin.Scale(h));
}

void CashKarpStep(MotionState& motion, float h)
{
    // The orientation is not written until the last statement, so all trial points start from the
    // same value.
    const Quaternion& q = motion.m_orientation;
    const Quaternion k1 = motion.m_spin;
    const Quaternion k2 = SpinAt(motion, Offset(q, k1.Scale(h * kA21)), h * kC2);
    const Quaternion k3 = SpinAt(motion, Offset(q, k1.Scale(kA31).Add(k2.Scale(kA32)).Scale(h)), h * kC3);
    const Quaternion k4 =
        SpinAt(motion, Offset(q, k1.Scale(kA41).Add(k2.Scale(kA42)).Add(k3.Scale(kA43)).Scale(h)), h * kC4);
    const Quaternion k5 = SpinAt(
        motion, Offset(q, k1.Scale(kA51).Add(k2.Scale(kA52)).Add(k3.Scale(kA53)).Add(k4.Scale(kA54)).Scale(h)),
        h * kC5);
    const Quaternion k6 = SpinAt(
        motion,
        Offset(q, k1.Scale(kA61).Add(k2.Scale(kA62)).Add(k3.Scale(kA63)).Add(k4.Scale(kA64)).Add(k5.Scale(kA65)).Scale(h)),
        h * kC6);
    const Vector4 slope = k1.Scale(kB1).Add(k3.Scale(kB3)).Add(k4.Scale(kB4)).Add(k6.Scale(kB6));
    motion.m_orientation = Offset(q, slope.Scale(h));
}
} // namespace

ERotationIntegrator ChooseRotationIntegrator(float angularSpeedSquared, float h)
{
    // At h = 1/120 the bounds are h² = 6.9e-5 and h³ = 5.8e-7. A speed of 100 rad/s gives e = 4
    // and c/e = 4.2e-6, too small for Euler, but c/e/√e = 2.1e-6 still allows the midpoint step;
    // 200 rad/s gives 2.6e-7 and takes Cash-Karp.
    const float e = kSpeedWeight * angularSpeedSquared;
    if (e <= 0.0f)
        return ERotationIntegrator_Euler; // no turn: c / e is unbounded
    const float ratio = kErrorBudget / e;
    if (ratio > h * h)
        return ERotationIntegrator_Euler;
    if (ratio / std::sqrt(e) > h * h * h)
        return ERotationIntegrator_Midpoint;
    return ERotationIntegrator_CashKarp;
}

Quaternion EvaluateSpin(const Quaternion& orientation, const Vector4& angularMomentum, const Vector4& principalInertia)
{
    // A scratch state, so that trial values go through exactly the arithmetic of the body's own data.
    MotionState scratch{};
    scratch.m_orientation = orientation;
    scratch.m_angularMomentum = angularMomentum;
    scratch.m_principalInertia = principalInertia;
    scratch.RecomputeOrientationData();
    return scratch.m_spin;
}

void IntegrateRotation(MotionState& motion, float h, ERotationIntegrator integrator)
{
    switch (integrator)
    {
    case ERotationIntegrator_Euler:
        EulerStep(motion, h);
        break;
    case ERotationIntegrator_Midpoint:
        MidpointStep(motion, h);
        break;
    case ERotationIntegrator_CashKarp:
        CashKarpStep(motion, h);
        break;
    }
    // Must follow the orientation step: the stages add the torque to the momentum at the start of
    // the step, so advancing it earlier would count the torque twice.
    motion.m_angularMomentum = MomentumAt(motion, h);
}

void IntegrateMotion(MotionState& motion, float h)
{
    // Linear part, exact for a constant acceleration.
    const Vector4 acceleration = motion.m_gravity.Add3(motion.m_force.Scale3(1.0f / motion.m_mass));
    // From rest with acceleration -10 and h = 0.1 the mean velocity is -0.5: the position moves by
    // -0.05 and the velocity ends at -1.
    const Vector4 averageVelocity = motion.m_linearVelocity.Add3(acceleration.Scale3(h * 0.5f));
    motion.m_position = motion.m_position.Add3(averageVelocity.Scale3(h));
    motion.m_linearVelocity = motion.m_linearVelocity.Add3(acceleration.Scale3(h));

    const float speedSquared = motion.m_angularVelocity.Dot3(motion.m_angularVelocity);
    IntegrateRotation(motion, h, ChooseRotationIntegrator(speedSquared, h));
    motion.RecomputeOrientationData();
}
