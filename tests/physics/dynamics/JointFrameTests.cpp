/*
 * Checks the frames from which a joint's pose is built. BuildJointFrame turns an origin, an axis
 * and a reference direction into an orthonormal frame with the axis as its z row. JointMotion
 * moves within that frame, and JointPose chains the inverted child frame, the motion and the
 * parent frame. The tests take these in the same order, ending with the whole chain.
 */
#include "physics/dynamics/JointFrame.h"

#include "physics/dynamics/ArticulationPose.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectRow(const Vector4& row, float x, float y, float z, float w)
{
    EXPECT_NEAR(row.x, x, 1e-6f);
    EXPECT_NEAR(row.y, y, 1e-6f);
    EXPECT_NEAR(row.z, z, 1e-6f);
    EXPECT_NEAR(row.w, w, 1e-6f);
}

// Looks only at the three direction rows. Unit length and right angles alone would also accept a
// mirrored frame, so the handedness is checked separately.
void ExpectOrthonormal(const Matrix44& frame)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(frame.m_rows[i].Length3(), 1.0f, 1e-5f) << "row " << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(frame.m_rows[i].Dot3(frame.m_rows[j]), 0.0f, 1e-5f) << "rows " << i << " and " << j;
    }
    // Right-handed: row 0 × row 1 = row 2.
    const Vector4 z = frame.m_rows[0].Cross(frame.m_rows[1]);
    EXPECT_NEAR(z.Dot3(frame.m_rows[2]), 1.0f, 1e-5f);
}
} // namespace

// Row 0 is the reference, row 2 the axis and row 1 their cross product, axis × reference: (0, 1,
// 0) × (1, 0, 0) = (0, 0, -1). Row 3 is the origin with w = 1.
TEST(JointFrame, HingeFrameRowsFollowAxisReferenceAndOrigin)
{
    const Matrix44 frame = BuildJointFrame(Vector4(0.0f, 0.0f, 2.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                           Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    ExpectRow(frame.m_rows[0], 1.0f, 0.0f, 0.0f, 0.0f);
    ExpectRow(frame.m_rows[1], 0.0f, 0.0f, -1.0f, 0.0f);
    ExpectRow(frame.m_rows[2], 0.0f, 1.0f, 0.0f, 0.0f);
    ExpectRow(frame.m_rows[3], 0.0f, 0.0f, 2.0f, 1.0f);
}

// The reference (2, 5, 0) loses its part along the axis, 5 in y, which leaves (2, 0, 0) and then
// (1, 0, 0) at unit length. The axis (0, 3, 0) is only shortened, never tilted towards the
// reference.
TEST(JointFrame, AxisIsNormalisedAndReferenceMadeSquareToIt)
{
    const Matrix44 frame = BuildJointFrame(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Vector4(0.0f, 3.0f, 0.0f, 0.0f),
                                           Vector4(2.0f, 5.0f, 0.0f, 0.0f));
    ExpectRow(frame.m_rows[0], 1.0f, 0.0f, 0.0f, 0.0f);
    ExpectRow(frame.m_rows[2], 0.0f, 1.0f, 0.0f, 0.0f);
    ExpectOrthonormal(frame);
}

TEST(JointFrame, ReferenceAlongTheAxisStillGivesAFrame)
{
    // A reference parallel to the axis leaves nothing once the axial part is removed, so another
    // direction has to be picked. Two different axes are tried because a single fixed replacement
    // could itself be parallel to one of them.
    for (const Vector4& axis : {Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, -2.0f, 0.0f)})
    {
        const Matrix44 frame = BuildJointFrame(Vector4(0.0f, 0.0f, 0.0f, 0.0f), axis, axis.Scale3(3.0f));
        ExpectOrthonormal(frame);
    }
}

TEST(JointFrame, MotionTurnsAboutOrSlidesAlongZ)
{
    const Vector4 x(1.0f, 0.0f, 0.0f, 1.0f);
    // A hinge at a quarter turn carries x to y (a positive turn about z).
    const Vector4 turned = JointMotion(EJointType_Hinge, kHalfPi).TransformPoint(x);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    const Vector4 slid = JointMotion(EJointType_Slide, 0.25f).TransformPoint(x);
    EXPECT_FLOAT_EQ(slid.z, 0.25f);
    EXPECT_FLOAT_EQ(slid.x, 1.0f);
    // A free joint has no single value to move by, so the 1.0 passed here must have no effect.
    const Vector4 unchanged = JointMotion(EJointType_Free, 1.0f).TransformPoint(x);
    EXPECT_FLOAT_EQ(unchanged.x, 1.0f);
    EXPECT_FLOAT_EQ(unchanged.y, 0.0f);
}

TEST(JointFrame, PoseMapsTheChildJointPointOntoTheParentJointPoint)
{
    // Whatever the joint value, the joint's point on the child sits on the joint's point on the parent,
    // and for a hinge the axis stays put.
    const Matrix44 parentSide = BuildJointFrame(Vector4(0.5f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f),
                                                Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    const Matrix44 childSide = BuildJointFrame(Vector4(-1.0f, 0.0f, 0.2f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                               Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    // The inverse carries a point from the child into the joint's own frame. It does not depend on
    // the joint value, so one inverse serves all the angles.
    const Matrix44 inverted = RigidInverse(childSide);
    for (float q : {0.0f, 0.4f, -2.0f})
    {
        // The child's joint point becomes the origin of the joint frame, which a turn about z
        // leaves in place, and the parent frame then carries it to (0.5, 1, 0). In the same way
        // the child's axis, y, becomes the joint's z and comes out as the parent's z.
        const Matrix44 pose = JointPose(inverted, EJointType_Hinge, q, parentSide);
        const Vector4 point = pose.TransformPoint(Vector4(-1.0f, 0.0f, 0.2f, 1.0f));
        EXPECT_NEAR(point.x, 0.5f, 1e-5f);
        EXPECT_NEAR(point.y, 1.0f, 1e-5f);
        EXPECT_NEAR(point.z, 0.0f, 1e-5f);
        const Vector4 axis = pose.TransformDirection(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(axis.z, 1.0f, 1e-5f);
    }
}
