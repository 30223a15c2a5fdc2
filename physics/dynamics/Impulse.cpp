/*
 * Changes a body's motion from outside: impulses act at once, while forces and torques are stored
 * in its motion state. An impulse on an articulation link runs through the whole tree; on other
 * bodies it changes linear velocity and angular momentum directly. Both routes wake what they move
 * and end by refreshing the body's broadphase entry.
 */
#include "physics/dynamics/Impulse.h"

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/collision/Broadphase.h"
#include "physics/dynamics/MultibodyImpulse.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

namespace
{
void RefreshPairs(PhysicsBody& body)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world != nullptr && world->m_broadphase != nullptr && body.m_broadphaseEntry != nullptr)
        world->m_broadphase->RefreshEntry(&body);
}

/// A world vector in the body's own axes (the transform's rows).
Vector4 ToBodyAxes(const PhysicsBody& body, const Vector4& v)
{
    const Matrix44& m = body.m_transform;
    return {v.Dot3(m.m_rows[0]), v.Dot3(m.m_rows[1]), v.Dot3(m.m_rows[2]), 0.0f};
}
} // namespace

// Kinematic is left out, so a kinematic body answers false here although ApplyImpulseAtPoint turns
// it away.
bool IsNotSimulated(int32_t state)
{
    return state == EMotionState_Frozen || state == EMotionState_Asleep || state == EMotionState_Static ||
           state == EMotionState_Immovable;
}

void PhysicsBody::ApplyImpulse(const Vector4* linearImpulse, const Vector4* angularImpulse)
{
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (IsDynamic() && m_link != nullptr && m_link->m_articulation != nullptr)
    {
        Articulation& articulation = *m_link->m_articulation;
        for (int32_t index = 0; index < articulation.m_linkCount; ++index)
            articulation.GetLink(index)->Wake();
        // PropagateImpulse expects the link's own axes, linear part first; a null argument counts
        // as zero.
        const SpatialVector impulse{ToBodyAxes(*this, linearImpulse != nullptr ? *linearImpulse : zero),
                                    ToBodyAxes(*this, angularImpulse != nullptr ? *angularImpulse : zero)};
        // Must precede PropagateImpulse, which reads the joint terms filled here.
        RebuildImpulseInertias(articulation);
        PropagateImpulse(*this, impulse);
        RefreshPairs(*this);
        return;
    }
    MotionState& motion = m_motion;
    // A mass of zero or less takes no linear impulse, which also avoids the division.
    if (linearImpulse != nullptr && motion.m_mass > 0.0f)
        motion.m_linearVelocity = motion.m_linearVelocity.Add3(linearImpulse->Divide3(motion.m_mass));
    if (angularImpulse != nullptr)
    {
        motion.m_angularMomentum = motion.m_angularMomentum.Add3(*angularImpulse);
        // Momentum is the stored quantity, so angular velocity has to be derived again after it
        // changes.
        motion.RecomputeAngularVelocity();
    }
    Wake();
    RefreshPairs(*this);
}

int32_t PhysicsBody::ApplyImpulseAtPoint(const Vector4& impulse, const Vector4& offset)
{
    const int32_t state = m_motion.m_state;
    if (state == EMotionState_Frozen || state == EMotionState_Kinematic || state == EMotionState_Immovable)
        return state;
    // Lever cross impulse: offset (1,0,0) with impulse (0,2,0) gives (0,0,2).
    const Vector4 angular = offset.Cross(impulse);
    ApplyImpulse(&impulse, &angular);
    return m_motion.m_state;
}

void PhysicsBody::SetForce(const Vector4& force)
{
    m_motion.m_force = force;
    Wake();
}

void PhysicsBody::SetTorque(const Vector4& torque)
{
    m_motion.m_torque = torque;
    Wake();
}
