/*
 * Checks the camera projection helpers: the near plane derived from a field of view, two
 * projection matrices and the inverse of a rigid frame. The near plane feeds the view projection,
 * so it must stay positive and below the far plane even for bad input. The matrices are checked by
 * single elements and by the depth of transformed points.
 */
#include "render/core/ViewProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectIdentity(const Matrix44& m)
{
    const Matrix44 identity = Matrix44::Identity();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(m.m_rows[row][column], identity.m_rows[row][column], 1e-5f) << row << "," << column;
}
} // namespace

TEST(ViewProjectionTests, NearPlaneFollowsTheFieldOfView)
{
    EXPECT_NEAR(ViewProjection::NearPlane(1.0f), 0.2947f, 1e-4f);
    // Twice the field of view gives half the near distance.
    EXPECT_NEAR(ViewProjection::NearPlane(2.0f), 0.2947f / 2.0f, 1e-4f);
}

TEST(ViewProjectionTests, NearPlaneStaysFiniteForAZeroOrBrokenFieldOfView)
{
    // NaN compares false with everything, so a guard such as f <= 0 would let it through.
    for (float f : {0.0f, -1.0f, std::nanf("")})
    {
        const float nearPlane = ViewProjection::NearPlane(f);
        EXPECT_TRUE(std::isfinite(nearPlane)) << f;
        EXPECT_GT(nearPlane, 0.0f) << f;
        EXPECT_LT(nearPlane, ViewProjection::kFarPlane) << f;
    }
}

TEST(ViewProjectionTests, ViewProjectionMapsNearAndFarToTheDepthRange)
{
    const float nearPlane = ViewProjection::NearPlane(1.0f);
    const Matrix44 m = ViewProjection::ViewProjectionMatrix(1.0f, 2.0f, nearPlane);
    const float cotangent = 1.0f / std::tan(0.5f);
    EXPECT_NEAR(m.m_rows[0].x, cotangent, 1e-5f);
    // The aspect multiplies y here and leaves x at 1 / tan(0.5), about 1.83, so y is about 3.66.
    EXPECT_NEAR(m.m_rows[1].y, 2.0f * cotangent, 1e-5f);
    EXPECT_FLOAT_EQ(m.m_rows[2].w, -1.0f);
    for (const auto& [depth, expected] : {std::pair{nearPlane, 0.0f}, std::pair{ViewProjection::kFarPlane, 1.0f}})
    {
        // The view looks down -z, and the -1 in row 2 turns that into a positive w.
        const Vector4 p = m.TransformPoint({0.0f, 0.0f, -depth, 1.0f});
        EXPECT_NEAR(p.z / p.w, expected, 1e-4f) << depth;
    }
}

TEST(ViewProjectionTests, PerspectiveMatrixScalesXByTheAspect)
{
    // The angle is a right angle, so the cotangent of its half is 1 and x is 1 / 2 = 0.5. Depth
    // runs from 0 to 1: at the near plane 100 * 1000 / 900 - 100000 / 900 = 0.
    const Matrix44 m = ViewProjection::PerspectiveMatrix(1.5707964f, 2.0f, 100.0f, 1000.0f);
    EXPECT_NEAR(m.m_rows[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(m.m_rows[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(m.m_rows[2].z, 1000.0f / -900.0f, 1e-5f);
    EXPECT_NEAR(m.m_rows[3].z, 100000.0f / -900.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m.m_rows[2].w, -1.0f);
    EXPECT_FLOAT_EQ(m.m_rows[3].w, 0.0f);
}

TEST(ViewProjectionTests, RigidInverseUndoesTheFrame)
{
    Matrix44 frame;
    frame.MakeLookAt({3.0f, 4.0f, -5.0f, 1.0f}, {-2.0f, 1.0f, 7.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    ExpectIdentity(Matrix44::Multiply(frame, ViewProjection::RigidInverse(frame)));
    const Vector4 local = ViewProjection::RigidInverse(frame).TransformPoint(frame.m_rows[3]);
    EXPECT_NEAR(local.Length3(), 0.0f, 1e-5f);
}
