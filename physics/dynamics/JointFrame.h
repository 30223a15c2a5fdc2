#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Joint types of an articulation link (`ArticulationLink::m_jointType`).
enum EJointType : int32_t
{
    /// The root of an articulation that moves freely.
    EJointType_Free = 0,
    /// One rotation about the joint axis.
    EJointType_Hinge = 1,
    /// One translation along the joint axis.
    EJointType_Slide = 2,
};

/// The reference direction with its component along the unit axis removed, normalised. A reference
/// (nearly) parallel to the axis carries no direction; any unit vector square to the axis stands in.
Vector4 PerpendicularReference(const Vector4& unitAxis, const Vector4& reference);

/// The 4×4 frame of one side of a joint (row-vector convention): row 2 the normalised axis n, row 0
/// the reference made perpendicular to n, row 1 = n × row 0, row 3 the origin with w 1.
Matrix44 BuildJointFrame(const Vector4& origin, const Vector4& axis, const Vector4& reference);

/// The motion of a joint at value q in the joint's own frame: a turn by q about z for a hinge, a move
/// by q along z for a slide (identity for anything else). A positive rate then turns or moves the
/// child positively about or along the axis.
Matrix44 JointMotion(int32_t jointType, float q);

/// A link's pose relative to its parent at joint value q: (inverted child-side frame) × motion(q) ×
/// (parent-side frame), mapping the link's coordinates into the parent's.
Matrix44 JointPose(const Matrix44& invertedChildFrame, int32_t jointType, float q, const Matrix44& parentFrame);
