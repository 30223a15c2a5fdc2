#pragma once

#include "physics/world/MotionState.h"

#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// The integrators of a free body's rotation, cheapest first.
enum ERotationIntegrator : int32_t
{
    /// One spin evaluation (the stored spin).
    ERotationIntegrator_Euler = 0,
    /// Two spin evaluations.
    ERotationIntegrator_Midpoint = 1,
    /// Six spin evaluations (Cash-Karp Runge-Kutta, fifth-order weights).
    ERotationIntegrator_CashKarp = 2,
};

/// Picks the rotation integrator for a sub-step of h seconds from the squared angular speed: with
/// e = 0.0004 |ω|² and c = 1/60000, Euler while c/e > h², the midpoint step while c/e/√e > h³, else
/// Cash-Karp. At 1/120 s the bounds lie near 24.5 and 153 rad/s; a body that does not turn takes Euler.
ERotationIntegrator ChooseRotationIntegrator(float angularSpeedSquared, float h);

/// The orientation's rate of change for a trial orientation and angular momentum of a body with the
/// given principal inertia, evaluated as the body's own orientation data would be (the trial
/// orientation is normalised first).
Quaternion EvaluateSpin(const Quaternion& orientation, const Vector4& angularMomentum, const Vector4& principalInertia);

/// One sub-step of h seconds of a free body: the linear motion exactly for constant acceleration
/// (gravity + force / mass), the rotation with the integrator ChooseRotationIntegrator picks (torque
/// constant over the step), then the orientation data recomputed. The accumulators are not cleared.
void IntegrateMotion(MotionState& motion, float h);

/// The rotational part of IntegrateMotion with a given integrator (orientation and momentum only; the
/// orientation data are left for the caller to recompute).
void IntegrateRotation(MotionState& motion, float h, ERotationIntegrator integrator);
