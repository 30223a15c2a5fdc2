/*
 * Builds the frames that fix a joint to its two links and turns a joint value into the child's
 * pose relative to its parent. BuildJointFrame makes each side's frame, and JointPose puts
 * JointMotion between the two.
 */
#include "physics/dynamics/JointFrame.h"

#include "core/maths/FastTrig.h"

namespace
{
/// Squared length under which a reference made perpendicular to the axis has no usable direction.
constexpr float kDegenerateReferenceSquared = 1e-12f;
} // namespace

Vector4 PerpendicularReference(const Vector4& unitAxis, const Vector4& reference)
{
    // For axis (0,0,1) and reference (1,0,1) the dot product is 1, which leaves (1,0,0).
    Vector4 perpendicular = reference.Subtract(unitAxis.Scale3(reference.Dot3(unitAxis)));
    perpendicular.w = 0.0f;
    if (perpendicular.Dot3(perpendicular) < kDegenerateReferenceSquared)
    {
        // Cross the axis with the world axis it is least aligned with.
        const Vector4 helper = Abs(unitAxis.x) < 0.5f ? Vector4(1.0f, 0.0f, 0.0f, 0.0f) : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        // The helper is at least 30 degrees off the axis in either case, so this product has a
        // length of 0.5 or more and can be normalised.
        perpendicular = helper.Cross(unitAxis);
    }
    return perpendicular.SetNormalised3();
}

Matrix44 BuildJointFrame(const Vector4& origin, const Vector4& axis, const Vector4& reference)
{
    Vector4 unitAxis = axis;
    unitAxis.SetNormalised3();
    Matrix44 frame;
    frame.m_rows[0] = PerpendicularReference(unitAxis, reference);
    frame.m_rows[1] = unitAxis.Cross(frame.m_rows[0]);
    frame.m_rows[2] = unitAxis;
    frame.m_rows[3] = {origin.x, origin.y, origin.z, 1.0f};
    return frame;
}

Matrix44 JointMotion(int32_t jointType, float q)
{
    Matrix44 motion = Matrix44::Identity();
    if (jointType == EJointType_Hinge)
    {
        const float c = FastCos(q);
        const float s = FastSin(q);
        // With row vectors, (1,0,0) maps to (c,s,0), so a positive q turns x towards y.
        motion.m_rows[0] = {c, s, 0.0f, 0.0f};
        motion.m_rows[1] = {-s, c, 0.0f, 0.0f};
    }
    else if (jointType == EJointType_Slide)
    {
        motion.m_rows[3].z = q;
    }
    return motion;
}

Matrix44 JointPose(const Matrix44& invertedChildFrame, int32_t jointType, float q, const Matrix44& parentFrame)
{
    // Row vectors apply the factors from left to right: link to joint frame, motion, then joint
    // frame to parent.
    return Matrix44::Multiply(Matrix44::Multiply(invertedChildFrame, JointMotion(jointType, q)), parentFrame);
}
