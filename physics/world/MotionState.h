#pragma once

#include "core/maths/Matrix33.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Motion-state codes of a body (`MotionState::m_state`).
enum EMotionState : int32_t
{
    /// Integrated every sub-step; contacts, ground contacts and box from the first shape.
    EMotionState_Awake = 101,
    /// Not integrated; velocities zero; body flag 0x20 set; box over the detail shapes.
    EMotionState_Frozen = 110,
    /// Not integrated; woken when a resting partner moves or an operation wakes it.
    EMotionState_Asleep = 120,
    /// The world's static body and the static-item bodies.
    EMotionState_Static = 140,
    /// Integrated like an awake body, but moved by the game rather than by contacts.
    EMotionState_Kinematic = 150,
    /// Not integrated; infinitely heavy for contacts; body flag 0x20 set.
    EMotionState_Immovable = 160,
};

struct MotionState;

/// What the sleep rule knows of a body's supports: the horizontal support directions, the asleep
/// bodies it rests on and how long it has gone unsupported.
struct RestingContactRecord
{
    static constexpr int32_t kPartnerCount = 3;

    Vector4 m_firstDirection;
    Vector4 m_secondDirection;
    /// 0, 1 or 2 directions stored.
    int32_t m_directionCount;
    /// Motion states of asleep bodies this one rests on; null when free.
    MotionState* m_partners[kPartnerCount];
    int32_t m_unsupportedCount;
};

/// The motion of a dynamic body. Orientation-dependent data (rotation, world inverse inertia, angular
/// velocity, spin) always follow the orientation, principal inertia and angular momentum.
struct MotionState
{
    /// Centre of mass in world space (w 0).
    Vector4 m_position;
    Vector4 m_linearVelocity;
    /// Unit length.
    Quaternion m_orientation;
    Vector4 m_angularMomentum;
    /// Force accumulator; the step consumes it and does not clear it.
    Vector4 m_force;
    /// Torque accumulator; likewise.
    Vector4 m_torque;
    /// This body's own gravity acceleration (the world's at creation).
    Vector4 m_gravity;
    /// Rotation matrix of m_orientation (rows are the body axes).
    Matrix33 m_rotation;
    /// R diag(1/Ix, 1/Iy, 1/Iz) R^T.
    Matrix33 m_worldInverseInertia;
    /// m_worldInverseInertia x m_angularMomentum.
    Vector4 m_angularVelocity;
    /// 1/2 (angular velocity, 0) x orientation: the rate of change of the orientation.
    Quaternion m_spin;
    /// (Ix, Iy, Iz, 0).
    Vector4 m_principalInertia;
    RestingContactRecord m_restingRecord;
    float m_mass;
    /// EMotionState code.
    int32_t m_state;

    /// Normalises the orientation, then rebuilds rotation, world inverse inertia, angular velocity
    /// and spin from it, the principal inertia and the angular momentum.
    void RecomputeOrientationData();

    /// After a change of the angular momentum alone: angular velocity and spin.
    void RecomputeAngularVelocity();

    /// Forgets the supports: direction count, unsupported count and partners cleared (the two
    /// directions keep their values). An asleep body's record is left as it is.
    void ResetRestingRecord();

    /// The engine's own wake: an asleep state becomes awake with its resting record reset; any other
    /// state is left alone. No broadphase work (the public PhysicsBody::Wake adds that).
    void WakeIfAsleep();

    /// m_worldInverseInertia x v (v as a row vector; the matrix is symmetric).
    Vector4 ApplyWorldInverseInertia(const Vector4& v) const;

    /// v turned from the body's axes into world axes: v.x row0 + v.y row1 + v.z row2 of m_rotation.
    Vector4 RotateToWorld(const Vector4& v) const;
};
