#pragma once

#include "physics/world/MotionState.h"

/// A motion state at rest at the origin with unit mass, gravity (0, -10, 0), no loads, the given state
/// code and principal inertia, its orientation data computed and its supports forgotten.
inline MotionState MakeRestingMotionState(int32_t state = EMotionState_Awake,
                                          const Vector4& principalInertia = Vector4(1.0f, 1.0f, 1.0f, 0.0f))
{
    MotionState motion{};
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    motion.m_position = zero;
    motion.m_linearVelocity = zero;
    motion.m_orientation = Quaternion::Identity();
    motion.m_angularMomentum = zero;
    motion.m_force = zero;
    motion.m_torque = zero;
    motion.m_gravity = Vector4(0.0f, -10.0f, 0.0f, 0.0f);
    motion.m_principalInertia = principalInertia;
    motion.m_mass = 1.0f;
    motion.m_state = EMotionState_Awake;
    motion.RecomputeOrientationData();
    motion.ResetRestingRecord();
    motion.m_state = state;
    return motion;
}
