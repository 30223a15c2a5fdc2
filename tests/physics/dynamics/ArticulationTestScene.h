#pragma once

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include "tests/physics/world/PhysicsWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

/// Building blocks of articulated test scenes: bodies without shapes (they never collide) and joints
/// given in a few words.
namespace ArticulationTestScene
{
inline const Vector4 kOrigin(0.0f, 0.0f, 0.0f, 0.0f);
inline const Vector4 kAxisX(1.0f, 0.0f, 0.0f, 0.0f);
inline const Vector4 kAxisY(0.0f, 1.0f, 0.0f, 0.0f);
inline const Vector4 kAxisZ(0.0f, 0.0f, 1.0f, 0.0f);

/// A dynamic body at `position` with the given mass and principal inertia.
inline PhysicsBody* AddBody(PhysicsWorld& world, const Vector4& position, float mass = 1.0f,
                            const Vector4& inertia = Vector4(0.1f, 0.1f, 0.1f, 0.0f),
                            const Quaternion& orientation = Quaternion::Identity())
{
    PhysicsBody* body = nullptr;
    EXPECT_EQ(world.AddBody(nullptr, position, orientation, body), 2);
    if (body != nullptr)
    {
        body->SetMass(mass);
        body->SetInertia(inertia);
    }
    return body;
}

/// Joins `child` to `parent` by a joint through `parentPoint` (parent's axes) and `childPoint` (child's
/// axes) about or along `axis`, the same in both bodies.
inline int32_t Join(PhysicsBody* child, PhysicsBody* parent, const Vector4& parentPoint, const Vector4& childPoint,
                    const Vector4& axis = kAxisZ, int32_t jointType = EJointType_Hinge)
{
    const Vector4 reference = Abs(axis.x) < 0.5f ? kAxisX : kAxisY;
    return AddArticulationLink(child, parentPoint, axis, reference, parent, childPoint, axis, reference, jointType);
}

/// Hinges the articulation's root to the world at `worldPoint` about z.
inline void HingeToWorld(Articulation* articulation, const Vector4& worldPoint, const Vector4& bodyPoint,
                         const Vector4& axis = kAxisZ, int32_t jointType = EJointType_Hinge)
{
    const Vector4 reference = Abs(axis.x) < 0.5f ? kAxisX : kAxisY;
    AddArticulationLinkUnchecked(articulation, worldPoint, axis, reference, bodyPoint, axis, reference, jointType);
}

/// Neither spring nor damper on the body's joint.
inline void MakeJointFree(PhysicsBody* body)
{
    SetJointStiffness(body, 0.0f);
    SetJointDamping(body, 0.0f);
}

/// World velocities of any body, articulated or not.
inline Vector4 WorldLinearVelocity(const PhysicsBody& body)
{
    Vector4 out;
    body.CopyLinearVelocity(out);
    return out;
}

inline Vector4 WorldAngularVelocity(const PhysicsBody& body)
{
    Vector4 out;
    body.CopyAngularVelocity(out);
    return out;
}

/// Linear momentum of a set of bodies.
template <typename Bodies>
Vector4 LinearMomentum(const Bodies& bodies)
{
    Vector4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const PhysicsBody* body : bodies)
        sum = sum.Add3(WorldLinearVelocity(*body).Scale3(body->GetMass()));
    return sum;
}

/// Angular momentum of a set of bodies about the world origin.
template <typename Bodies>
Vector4 AngularMomentum(const Bodies& bodies)
{
    Vector4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const PhysicsBody* body : bodies)
    {
        const MotionState& motion = body->m_motion;
        const Vector4 omega = WorldAngularVelocity(*body);
        Vector4 spin(0.0f, 0.0f, 0.0f, 0.0f);
        for (int axis = 0; axis < 3; ++axis)
        {
            const Vector4& a = motion.m_rotation.m_rows[axis];
            spin = spin.Add3(a.Scale3(motion.m_principalInertia[axis] * a.Dot3(omega)));
        }
        const Vector4 orbital = motion.m_position.Cross(WorldLinearVelocity(*body).Scale3(body->GetMass()));
        sum = sum.Add3(orbital).Add3(spin);
    }
    return sum;
}

inline testing::AssertionResult Near3(const Vector4& actual, const Vector4& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                               << ") is not within " << tolerance << " of (" << expected.x << ", "
                                               << expected.y << ", " << expected.z << ")";
    }
    return testing::AssertionSuccess();
}
} // namespace ArticulationTestScene
