#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

struct ArticulationLink;
struct PhysicsBody;

// Geometry of articulation links: joint descriptions, poses for a joint value, placing link bodies,
// and turning a displacement of a link into joint motion.

/// The four vectors of a joint's child-side description, as a parent keeps them per child slot.
struct JointChildSide
{
    Vector4 m_origin;
    Vector4 m_axis;
    Vector4 m_reference;
    Vector4 m_lever;
};

/// Stores a joint between the link and its parent (or the world): the parent-side description and
/// frame, the inverted child-side frame, the joint axis in the link's axes, the hinge lever terms and
/// the spatial axis. The link's joint type must already be set. Answers the child-side description.
JointChildSide SetJointDescription(ArticulationLink& link, const Vector4& parentOrigin, const Vector4& parentAxis,
                                   const Vector4& parentReference, const Vector4& childOrigin,
                                   const Vector4& childAxis, const Vector4& childReference);

/// The inverse of a frame whose rotation rows are orthonormal.
Matrix44 RigidInverse(const Matrix44& frame);

/// Recomputes the link's pose (m_jointFrame) and its inverse (m_parentToLink) for the body's current
/// joint value; a free root takes its pose from the body's orientation and position.
void UpdateLinkPose(PhysicsBody& body);

/// Sets the body's joint value and recomputes its pose.
void SetLinkJointValue(PhysicsBody& body, float q);

/// Places a jointed link's body from its pose and its parent's transform (the pose alone for a root
/// jointed to the world): transform, position, orientation and rotation matrix. The state is left.
void PlaceLinkBody(PhysicsBody& body);

/// A body leaving articulated motion (or a free root after its angular velocity changed): velocities
/// in world axes and the angular momentum made to match the angular velocity.
void MatchMomentumToAngularVelocity(PhysicsBody& body);

/// Moves an articulation member by a world displacement (the position correction of contacts). A free
/// root moves by it. A link of an articulation with a free root takes the displacement up the chain as
/// joint motion (shares of at most 0.8 in all), the root taking half of it first and the rest that the
/// joints did not absorb; with `mayMoveRoot` false the root stays. Nothing moves in an articulation
/// jointed to the world.
void MoveArticulationLink(PhysicsBody& body, const Vector4& displacement, bool mayMoveRoot);
