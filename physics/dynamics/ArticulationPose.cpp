/*
 * Computes joint geometry and keeps the poses of linked bodies consistent. SetJointDescription
 * turns the two sides of a joint into frames and motion vectors; from the frames and the joint
 * value UpdateLinkPose derives the pose relative to the parent, and PlaceLinkBody carries that
 * into the world. The steps go in that order, since each reads what the one before has written.
 * MatchMomentumToAngularVelocity prepares the velocities of a body leaving its joint, and
 * MoveArticulationLink shares a displacement between joints and root.
 */
#include "physics/dynamics/ArticulationPose.h"

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/PhysicsBody.h"

#include <cmath>

namespace
{
/// Share of a displacement the joints of a chain take before the walk stops.
constexpr float kAbsorbedShareLimit = 0.8f;
/// Root's share of a displacement taken before the joints are asked.
constexpr float kRootFirstShare = 0.5f;
/// Tangent lengths below this mean the joint cannot move the link along any direction.
constexpr float kSmallestTangent = 1e-6f;

float GetAngle(const PhysicsBody& body)
{
    const ArticulationLink& link = *body.m_link;
    return link.m_articulation->m_jointAngles[link.m_index];
}

Vector4 WorldToLink(const PhysicsBody& body, const Vector4& v)
{
    // The rows are the body axes in the world, so the dot products give link coordinates. For a
    // body turned 90 degrees about z the first row is (0, 1, 0), and world (0, 1, 0) becomes (1,
    // 0, 0).
    const Vector4* const rows = body.m_motion.m_rotation.m_rows;
    return {rows[0].Dot3(v), rows[1].Dot3(v), rows[2].Dot3(v), 0.0f};
}
} // namespace

JointChildSide SetJointDescription(ArticulationLink& link, const Vector4& parentOrigin, const Vector4& parentAxis,
                                   const Vector4& parentReference, const Vector4& childOrigin,
                                   const Vector4& childAxis, const Vector4& childReference)
{
    link.m_parentFrame = BuildJointFrame(parentOrigin, parentAxis, parentReference);
    link.m_parentOrigin = Vector4(parentOrigin.x, parentOrigin.y, parentOrigin.z, 0.0f);
    link.m_parentAxis = link.m_parentFrame.m_rows[2];
    link.m_parentReference = link.m_parentFrame.m_rows[0];

    const Matrix44 childFrame = BuildJointFrame(childOrigin, childAxis, childReference);
    link.m_invertedChildFrame = RigidInverse(childFrame);
    const Vector4 axis = childFrame.m_rows[2];
    link.m_jointAxis = axis;

    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (link.m_jointType == EJointType_Hinge)
    {
        // The link's centre lies at -origin from the joint point in the link's axes.
        const Vector4 fromJoint(-childOrigin.x, -childOrigin.y, -childOrigin.z, 0.0f);
        // Axis (0, 0, 1) with the joint point at (-2, 0, 0) puts the centre at (2, 0, 0) from the
        // joint: the lever is (0, 2, 0), and the centripetal vector (-2, 0, 0) points back at the
        // hinge.
        link.m_jointLever = axis.Cross(fromJoint);
        link.m_centripetalVector = axis.Cross(link.m_jointLever);
        link.m_spatialAxis = {axis, link.m_jointLever};
    }
    else
    {
        link.m_jointLever = zero;
        link.m_centripetalVector = zero;
        link.m_spatialAxis = {zero, link.m_jointType == EJointType_Slide ? axis : zero};
    }
    link.m_leverTerm = link.m_jointLever;

    JointChildSide side;
    side.m_origin = Vector4(childOrigin.x, childOrigin.y, childOrigin.z, 0.0f);
    side.m_axis = axis;
    side.m_reference = childFrame.m_rows[0];
    side.m_lever = link.m_jointLever;
    return side;
}

Matrix44 RigidInverse(const Matrix44& frame)
{
    // Transposing inverts the rotation only while its rows are unit length and perpendicular, so
    // the frame must carry no scale.
    Matrix44 inverse;
    inverse.m_rows[0] = {frame.m_rows[0].x, frame.m_rows[1].x, frame.m_rows[2].x, 0.0f};
    inverse.m_rows[1] = {frame.m_rows[0].y, frame.m_rows[1].y, frame.m_rows[2].y, 0.0f};
    inverse.m_rows[2] = {frame.m_rows[0].z, frame.m_rows[1].z, frame.m_rows[2].z, 0.0f};
    const Vector4& p = frame.m_rows[3];
    inverse.m_rows[3] = {-p.Dot3(frame.m_rows[0]), -p.Dot3(frame.m_rows[1]), -p.Dot3(frame.m_rows[2]), 1.0f};
    return inverse;
}

void UpdateLinkPose(PhysicsBody& body)
{
    ArticulationLink& link = *body.m_link;
    if (link.m_jointType == EJointType_Free)
    {
        const MotionState& motion = body.m_motion;
        link.m_jointFrame.m_frame = Matrix44::FromQuaternionAndPosition(motion.m_orientation, motion.m_position);
    }
    else
    {
        link.m_jointFrame.m_frame = JointPose(link.m_invertedChildFrame, link.m_jointType, GetAngle(body), link.m_parentFrame);
    }
    // Refreshed together with the pose so that the two stay inverses of each other.
    link.m_parentToLink.m_frame = RigidInverse(link.m_jointFrame.m_frame);
}

void SetLinkJointValue(PhysicsBody& body, float q)
{
    const ArticulationLink& link = *body.m_link;
    link.m_articulation->m_jointAngles[link.m_index] = q;
    UpdateLinkPose(body);
}

void PlaceLinkBody(PhysicsBody& body)
{
    const ArticulationLink& link = *body.m_link;
    // A free root takes its pose from the motion state, so there is nothing to place.
    if (!link.IsJointed())
        return;
    const Matrix44& pose = link.m_jointFrame.m_frame;
    // Reads the parent's world transform, which must be current already, so a chain is placed from
    // the root outwards. A world-jointed root has no parent, and its pose is the world pose.
    const Matrix44 transform = link.m_parent != nullptr ? Matrix44::Multiply(pose, link.m_parent->m_transform) : pose;
    MotionState& motion = body.m_motion;
    body.m_transform = transform;
    motion.m_position = Vector4(transform.m_rows[3].x, transform.m_rows[3].y, transform.m_rows[3].z, 0.0f);
    motion.m_orientation = Quaternion::FromMatrix(transform);
    motion.m_orientation.SetNormalised();
    motion.m_rotation.SetFromQuaternion(motion.m_orientation);
}

void MatchMomentumToAngularVelocity(PhysicsBody& body)
{
    MotionState& motion = body.m_motion;
    // The velocities of a jointed link are in its own axes. A second call while it is still
    // jointed would turn them twice.
    if (body.m_link != nullptr && body.m_link->IsJointed())
    {
        motion.m_linearVelocity = motion.RotateToWorld(motion.m_linearVelocity);
        motion.m_angularVelocity = motion.RotateToWorld(motion.m_angularVelocity);
    }
    motion.m_orientation.SetNormalised();
    motion.m_rotation.SetFromQuaternion(motion.m_orientation);
    // L = R diag(I) R^T ω, the rows of the rotation being the body axes.
    const Vector4 omega = motion.m_angularVelocity;
    Vector4 momentum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector4& a = motion.m_rotation.m_rows[axis];
        // Moments (1, 2, 3) on an unturned body spinning at (0, 4, 0) give (0, 8, 0).
        momentum = momentum.Add3(a.Scale3(motion.m_principalInertia[axis] * a.Dot3(omega)));
    }
    motion.m_angularMomentum = momentum;
    motion.RecomputeOrientationData();
}

void MoveArticulationLink(PhysicsBody& body, const Vector4& displacement, bool mayMoveRoot)
{
    ArticulationLink& link = *body.m_link;
    PhysicsBody& root = *link.m_articulation->GetRoot();
    const Vector4 d(displacement.x, displacement.y, displacement.z, 0.0f);
    if (link.m_jointType == EJointType_Free)
    {
        if (mayMoveRoot)
            body.m_motion.m_position = body.m_motion.m_position.Add3(d);
        return;
    }
    // A tree jointed to the world is not moved at all, its inner joints included.
    if (root.m_link->m_jointType != EJointType_Free)
        return;
    const float length = d.Length3();
    if (length == 0.0f)
        return;
    if (mayMoveRoot)
        root.m_motion.m_position = root.m_motion.m_position.Add3(d.Scale3(kRootFirstShare));

    float absorbed = 0.0f;
    PhysicsBody* walk = &body;
    while (walk != &root && walk->m_link->IsJointed())
    {
        ArticulationLink& walkLink = *walk->m_link;
        const Vector4 tangent = walkLink.m_jointType == EJointType_Hinge ? walkLink.m_jointLever : walkLink.m_jointAxis;
        const float tangentLength = tangent.Length3();
        if (tangentLength > kSmallestTangent)
        {
            // Projects the displacement on the direction in which the joint can move the link,
            // then divides by the lever to get radians: 0.1 along a lever of length 2 changes the
            // angle by 0.05. A slide's axis has unit length, so distance and joint value agree.
            const float along = WorldToLink(*walk, d).Dot3(tangent.Scale3(1.0f / tangentLength));
            const float change = along / tangentLength;
            SetLinkJointValue(*walk, GetAngle(*walk) + change);
            walkLink.m_motorStarted = change;
            absorbed += Abs(along) / length;
            if (absorbed >= kAbsorbedShareLimit)
                return;
        }
        walk = walkLink.m_parent;
    }
    // Reached only with less than 0.8 absorbed, so the factor stays above 0.2; with 0.3 absorbed
    // it is 0.7.
    if (mayMoveRoot)
        root.m_motion.m_position = root.m_motion.m_position.Add3(d.Scale3(1.0f - absorbed));
}
