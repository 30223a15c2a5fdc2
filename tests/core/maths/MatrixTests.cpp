/*
 * Tests 4x4 and 3x3 matrices whose rows are the axes, with the position in row 3 of the larger
 * one. Small exact inputs are compared with a tolerance of 0, while results that round are held to
 * a small tolerance or checked by property: unit rows, right angles, handedness, or a product with
 * the inverse that gives the identity. SkewedFrame supplies a general frame and SampleRotations
 * the quaternions. Several operations also run with the matrix as its own input, which requires
 * them to read their source before overwriting it.
 */
#include "core/maths/Matrix33.h"
#include "core/maths/Matrix44.h"
#include "tests/core/maths/MathsTestSupport.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace
{
Matrix44 MakeMatrix(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3)
{
    Matrix44 m;
    m.m_rows[0] = r0;
    m.m_rows[1] = r1;
    m.m_rows[2] = r2;
    m.m_rows[3] = r3;
    return m;
}

// A tolerance of 0 asks for equal numbers and not equal bits, since 0 and -0 pass as the same. The
// first failing row is named in the message.
testing::AssertionResult MatricesNear(const Matrix44& actual, const Matrix44& expected, float tolerance)
{
    for (int row = 0; row < 4; ++row)
    {
        testing::AssertionResult result = VectorsNear(actual.m_rows[row], expected.m_rows[row], tolerance);
        if (!result)
            return result << " in row " << row;
    }
    return testing::AssertionSuccess();
}

/// Rows 0-2 of unit length, square to each other and right-handed (row0 × row1 = row2).
testing::AssertionResult IsRightHandedOrthonormal(const Matrix44& m, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(m.m_rows[i].Length3() - 1.0f) > tolerance)
            return testing::AssertionFailure() << "row " << i << " has length " << m.m_rows[i].Length3();
        if (std::fabs(m.m_rows[i].Dot3(m.m_rows[(i + 1) % 3])) > tolerance)
            return testing::AssertionFailure() << "rows " << i << " and " << (i + 1) % 3 << " are not square";
    }
    // A mirrored frame passes the length and right-angle tests above; only the cross product tells
    // it apart.
    return VectorsNear(m.m_rows[0].Cross(m.m_rows[1]), m.m_rows[2], tolerance);
}

/// A frame with scale, shear and a translation: nothing about it is orthonormal.
Matrix44 SkewedFrame()
{
    // The upper block has determinant 4.4375, so the frame can be inverted and is right-handed
    // before any squaring up. Its entries are exact in binary, which is what allows comparisons
    // with a tolerance of 0.
    return MakeMatrix(Vector4(2.0f, 0.5f, 0.0f, 0.0f), Vector4(0.25f, 3.0f, -1.0f, 0.0f), Vector4(0.0f, 0.75f, 0.5f, 0.0f),
                      Vector4(10.0f, -4.0f, 6.0f, 1.0f));
}
} // namespace

TEST(Matrix44, PointsAndDirectionsTransformAsRows)
{
    const Matrix44 m = SkewedFrame();
    const Vector4 p(1.0f, 2.0f, -1.0f, 1.0f);
    // p.x·row0 + p.y·row1 + p.z·row2 (+ row3 for a point).
    EXPECT_TRUE(VectorsNear(m.TransformDirection(p), Vector4(2.5f, 5.75f, -2.5f, 0.0f), 0.0f));
    // For x, 1 * 2 + 2 * 0.25 - 1 * 0 = 2.5, and the point adds 10 to reach 12.5. p has w = 1 in
    // both calls, so the method and not w decides whether row 3 is added.
    EXPECT_TRUE(VectorsNear(m.TransformPoint(p), Vector4(12.5f, 1.75f, 3.5f, 1.0f), 0.0f));
}

TEST(Matrix44, AProductAppliesItsFirstOperandFirst)
{
    const Matrix44 a = SkewedFrame();
    const Matrix44 b = Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(Vector4(1, 2, 3, 0), 0.7f),
                                                           Vector4(-1.0f, 2.0f, 0.5f, 1.0f));
    const Matrix44 ab = Matrix44::Multiply(a, b);
    const Vector4 p(0.5f, -2.0f, 3.0f, 1.0f);
    EXPECT_TRUE(VectorsNear(ab.TransformPoint(p), b.TransformPoint(a.TransformPoint(p)), 2e-5f));
    EXPECT_TRUE(MatricesNear(Matrix44::Multiply(a, Matrix44::Identity()), a, 0.0f));
    EXPECT_TRUE(MatricesNear(Matrix44::Multiply(Matrix44::Identity(), a), a, 0.0f));
}

TEST(Matrix44, FromQuaternionAndPositionBuildsRotationRowsAndThePosition)
{
    // The position is passed with w = 0 and row 3 is still expected to end in 1, so the w of the
    // argument must not be carried over.
    const Matrix44 identity = Matrix44::FromQuaternionAndPosition(Quaternion::Identity(), Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_TRUE(MatricesNear(identity, MakeMatrix(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0),
                                                  Vector4(1, 2, 3, 1)), 0.0f));
    for (const Quaternion& q : SampleRotations())
    {
        const Matrix44 m = Matrix44::FromQuaternionAndPosition(q, Vector4(0, 0, 0, 1));
        EXPECT_TRUE(IsRightHandedOrthonormal(m, 3e-6f));
        const Matrix33 m33 = Matrix33::FromQuaternion(q);
        // Tolerance 0 ties the two conversions together: a change to one that alters a rounding
        // has to be made in the other.
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(VectorsNear(m33.m_rows[row], m.m_rows[row], 0.0f));
    }
}

TEST(Matrix44, TransposeRotationSwapsTheBlockAndLeavesTheRestEvenInPlace)
{
    const Matrix44 source = MakeMatrix(Vector4(1, 2, 3, 10), Vector4(4, 5, 6, 11), Vector4(7, 8, 9, 12),
                                       Vector4(13, 14, 15, 16));
    // The negative values mark what must survive: only the 3x3 block comes from the source, while
    // the w column and row 3 stay the target's own.
    Matrix44 target = MakeMatrix(Vector4(0, 0, 0, -1), Vector4(0, 0, 0, -2), Vector4(0, 0, 0, -3), Vector4(-4, -5, -6, -7));
    target.TransposeRotation(source);
    EXPECT_TRUE(MatricesNear(target, MakeMatrix(Vector4(1, 4, 7, -1), Vector4(2, 5, 8, -2), Vector4(3, 6, 9, -3),
                                                Vector4(-4, -5, -6, -7)), 0.0f));
    Matrix44 inPlace = source;
    // With source and target the same, each pair has to be read before either half is written;
    // storing 4 over the 2 first would lose the 2.
    inPlace.TransposeRotation(inPlace);
    EXPECT_TRUE(MatricesNear(inPlace, MakeMatrix(Vector4(1, 4, 7, 10), Vector4(2, 5, 8, 11), Vector4(3, 6, 9, 12),
                                                 Vector4(13, 14, 15, 16)), 0.0f));
    EXPECT_TRUE(MatricesNear(source.Transposed(), MakeMatrix(Vector4(1, 4, 7, 13), Vector4(2, 5, 8, 14),
                                                             Vector4(3, 6, 9, 15), Vector4(10, 11, 12, 16)), 0.0f));

    Matrix33 m33 = Matrix33::FromMatrix44(source);
    m33.TransposeRotation(m33);
    EXPECT_TRUE(VectorsNear(m33.m_rows[0], Vector4(1, 4, 7, 0), 0.0f));
    EXPECT_TRUE(VectorsNear(m33.m_rows[2], Vector4(3, 6, 9, 0), 0.0f));
}

TEST(Matrix44, AffineInverseUndoesANonOrthonormalFrame)
{
    const Matrix44 m = SkewedFrame();
    Matrix44 inverse;
    inverse.AssignAffineInverse(m);
    EXPECT_TRUE(MatricesNear(Matrix44::Multiply(m, inverse), Matrix44::Identity(), 2e-6f));
    EXPECT_TRUE(MatricesNear(Matrix44::Multiply(inverse, m), Matrix44::Identity(), 2e-6f));
    // A w column of exactly 0, 0, 0, 1 keeps the inverse an affine frame, with no rounding residue
    // in it.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(inverse.m_rows[row].w, 0.0f);
    EXPECT_EQ(inverse.m_rows[3].w, 1.0f);

    Matrix44 inPlace = m;
    inPlace.AssignAffineInverse(inPlace);
    EXPECT_TRUE(MatricesNear(inPlace, inverse, 0.0f));
}

TEST(Matrix44, AffineInverseOfASingularBlockStaysFinite)
{
    // A block of zeros would divide 0 by 0 without the determinant's bias.
    const Matrix44 collapsed = MakeMatrix(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(1, 2, 3, 1));
    Matrix44 inverse;
    inverse.AssignAffineInverse(collapsed);
    EXPECT_TRUE(MatricesNear(inverse, MakeMatrix(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 0),
                                                 Vector4(0, 0, 0, 1)), 0.0f));
}

TEST(Matrix44, MakeLookAtPointsZFromTheTargetBackToTheEye)
{
    Matrix44 m;
    m.MakeLookAt(Vector4(0.0f, 0.0f, 5.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(MatricesNear(m, MakeMatrix(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0),
                                           Vector4(0, 0, 5, 1)), 0.0f));

    const Vector4 eye(3.0f, 4.0f, -2.0f, 1.0f);
    const Vector4 target(-1.0f, 0.5f, 6.0f, 1.0f);
    m.MakeLookAt(eye, target, Vector4(0.2f, 1.0f, 0.1f, 0.0f));
    EXPECT_TRUE(IsRightHandedOrthonormal(m, 2e-6f));
    // Both points have w = 1, so their difference has w = 0 and normalising over four components
    // equals normalising over three.
    EXPECT_TRUE(VectorsNear(m.m_rows[2], eye.Subtract(target).SetNormalised4(), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.m_rows[3], eye, 0.0f));
    // Unit rows and handedness would also hold with rows 0 and 1 both negated; this rules out the
    // upside-down frame.
    EXPECT_GT(m.m_rows[1].y, 0.0f);

    // The eye may be the matrix's own position row.
    Matrix44 self = m;
    self.MakeLookAt(self.m_rows[3], target, Vector4(0.2f, 1.0f, 0.1f, 0.0f));
    EXPECT_TRUE(MatricesNear(self, m, 0.0f));
}

class OrthonormaliseAxesCases : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P(OrthonormaliseAxesCases, KeepsRowIsDirectionAndRebuildsTheOthers)
{
    const auto [i, j] = GetParam();
    Matrix44 m = SkewedFrame();
    const Vector4 kept = Vector4(m.m_rows[i]).SetNormalised3();
    const Vector4 position = m.m_rows[3];
    m.OrthonormaliseAxes(i, j);
    EXPECT_TRUE(IsRightHandedOrthonormal(m, 2e-6f));
    EXPECT_TRUE(VectorsNear(m.m_rows[i], kept, 1e-6f));
    EXPECT_TRUE(VectorsNear(m.m_rows[3], position, 0.0f));
    // Row j stays on the same side of row i as it was (it is only squared up, not flipped).
    EXPECT_GT(m.m_rows[j].Dot3(SkewedFrame().m_rows[j]), 0.0f);
}

// These are the six ordered pairs of distinct rows. (0, 1) and (1, 0) both leave row 2 to be
// rebuilt, and it has to be row 0 × row 1 in either case, or the frame would turn left-handed.
INSTANTIATE_TEST_SUITE_P(Matrix44, OrthonormaliseAxesCases,
                         testing::Values(std::make_tuple(0, 1), std::make_tuple(0, 2), std::make_tuple(1, 0),
                                         std::make_tuple(1, 2), std::make_tuple(2, 0), std::make_tuple(2, 1)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& entry) {
                             return TestNames::Join(std::get<0>(entry.param), std::get<1>(entry.param));
                         });

TEST(Matrix44, OrthonormaliseAxesIgnoresAnInvalidPair)
{
    Matrix44 m = SkewedFrame();
    // A valid pair names two different rows out of 0 to 2; row 3 is the position and cannot serve
    // as an axis.
    m.OrthonormaliseAxes(1, 1);
    EXPECT_TRUE(MatricesNear(m, SkewedFrame(), 0.0f));
    m.OrthonormaliseAxes(0, 3);
    EXPECT_TRUE(MatricesNear(m, SkewedFrame(), 0.0f));
}

TEST(Matrix44, BlendCopiesNearlyEqualFramesAndOtherwiseInterpolatesAndSquaresUp)
{
    const Matrix44 a = Matrix44::FromQuaternionAndPosition(Quaternion::Identity(), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Matrix44 nearlyA = a;
    nearlyA.m_rows[3].x = 0.000004f;
    // An interpolation would give x = 0.000002; the byte comparison below passes only when the
    // first frame comes back unchanged.
    const Matrix44 same = Matrix44::Blend(a, nearlyA, 0.5f, 1, 2);
    EXPECT_EQ(std::memcmp(&same, &a, sizeof(Matrix44)), 0);

    const Matrix44 b = Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(Vector4(0, 1, 0, 0), kHalfPi),
                                                           Vector4(4.0f, 0.0f, -2.0f, 1.0f));
    // A plain average of the z rows, (0, 0, 1) and one along x, is only about 0.707 long, so the
    // blended axes must be squared up to pass. The position is simply halved, from (4, 0, -2) to
    // (2, 0, -1), because the first frame sits at the origin.
    const Matrix44 half = Matrix44::Blend(a, b, 0.5f, 1, 2);
    EXPECT_TRUE(IsRightHandedOrthonormal(half, 2e-6f));
    EXPECT_TRUE(VectorsNear(half.m_rows[3], Vector4(2.0f, 0.0f, -1.0f, 1.0f), 0.0f));
    // Halfway through a quarter turn about y, keeping the up row: an eighth of a turn.
    const Matrix44 eighth = Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(Vector4(0, 1, 0, 0), kPi / 4.0f),
                                                                Vector4(2.0f, 0.0f, -1.0f, 1.0f));
    EXPECT_TRUE(MatricesNear(half, eighth, 2e-6f));
}

TEST(Matrix33, BuildersLayOutRowsWithWZero)
{
    // The arguments run down the columns: 1, 2, 3 fill column 0, so row 0 reads 1, 4, 7.
    const Matrix33 m = Matrix33::FromColumns(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_TRUE(VectorsNear(m.m_rows[0], Vector4(1, 4, 7, 0), 0.0f));
    EXPECT_TRUE(VectorsNear(m.m_rows[1], Vector4(2, 5, 8, 0), 0.0f));
    EXPECT_TRUE(VectorsNear(m.m_rows[2], Vector4(3, 6, 9, 0), 0.0f));

    const Matrix33 cut = Matrix33::FromMatrix44(SkewedFrame());
    EXPECT_TRUE(VectorsNear(cut.m_rows[1], Vector4(0.25f, 3.0f, -1.0f, 0.0f), 0.0f));

    Matrix33 fromIdentity;
    fromIdentity.SetFromQuaternion(Quaternion::Identity());
    EXPECT_TRUE(VectorsNear(fromIdentity.m_rows[0], Vector4(1, 0, 0, 0), 0.0f));
    EXPECT_TRUE(VectorsNear(fromIdentity.m_rows[1], Vector4(0, 1, 0, 0), 0.0f));
    EXPECT_TRUE(VectorsNear(fromIdentity.m_rows[2], Vector4(0, 0, 1, 0), 0.0f));
}
