/*
 * Impulses change motion at once, while forces and torques are only stored on the body.
 * ApplyImpulseAtPoint turns an off-centre push into a linear and an angular part and hands both to
 * ApplyImpulse, which feeds them either to the articulation holding the body or to the body's own
 * motion state. Both paths wake what they move and then refresh the body's broadphase entry.
 */
#include "physics/Impulse.h"

#include "physics/Articulation.h"
#include "physics/ArticulationLink.h"
#include "physics/Broadphase.h"
#include "physics/MultibodyImpulse.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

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

bool IsNotSimulated(int32_t state)
{
    return state == EMotionState_Frozen || state == EMotionState_Asleep || state == EMotionState_Static ||
           state == EMotionState_Immovable;
}

void ApplyImpulse(PhysicsBody& body, const Vector4* linearImpulse, const Vector4* angularImpulse)
{
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (body.IsDynamic() && body.m_link != nullptr && body.m_link->m_articulation != nullptr)
    {
        Articulation& articulation = *body.m_link->m_articulation;
        // An impulse on one link can move the links joined to it, so all of them are woken, not
        // just the one struck.
        for (int32_t index = 0; index < articulation.m_linkCount; ++index)
            articulation.GetLink(index)->Wake();
        // A null part becomes zero, since the spatial impulse needs both halves.
        const SpatialVector impulse{ToBodyAxes(body, linearImpulse != nullptr ? *linearImpulse : zero),
                                    ToBodyAxes(body, angularImpulse != nullptr ? *angularImpulse : zero)};
        RebuildImpulseInertias(articulation);
        PropagateImpulse(body, impulse);
        RefreshPairs(body);
        return;
    }
    MotionState& motion = body.m_motion;
    // A mass of zero or less skips the division and leaves the linear velocity alone. With mass 4,
    // an impulse of (8, 0, 0) adds (2, 0, 0).
    if (linearImpulse != nullptr && motion.m_mass > 0.0f)
        motion.m_linearVelocity = motion.m_linearVelocity.Add3(linearImpulse->Divide3(motion.m_mass));
    if (angularImpulse != nullptr)
    {
        // Angular velocity follows from the momentum, so it is recomputed after the change.
        motion.m_angularMomentum = motion.m_angularMomentum.Add3(*angularImpulse);
        motion.RecomputeAngularVelocity();
    }
    body.Wake();
    RefreshPairs(body);
}

int32_t ApplyImpulseAtPoint(PhysicsBody& body, const Vector4& impulse, const Vector4& offset)
{
    const int32_t state = body.m_motion.m_state;
    if (state == EMotionState_Frozen || state == EMotionState_Kinematic || state == EMotionState_Immovable)
        return state;
    const Vector4 angular = offset.Cross(impulse);
    ApplyImpulse(body, &impulse, &angular);
    // Read again, because waking may have changed the state tested above.
    return body.m_motion.m_state;
}

void SetForce(PhysicsBody& body, const Vector4& force)
{
    body.m_motion.m_force = force;
    body.Wake();
}

void SetTorque(PhysicsBody& body, const Vector4& torque)
{
    body.m_motion.m_torque = torque;
    body.Wake();
}
