#include "core/maths/Matrix33.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "tests/core/maths/MathsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/// The Hamilton product in its textbook form, in double precision.
Vector4 HamiltonReference(const Quaternion& a, const Quaternion& b)
{
    const double x1 = a.x, y1 = a.y, z1 = a.z, w1 = a.w;
    const double x2 = b.x, y2 = b.y, z2 = b.z, w2 = b.w;
    return {static_cast<float>(w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2),
            static_cast<float>(w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2),
            static_cast<float>(w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2),
            static_cast<float>(w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2)};
}

const Vector4 kYAxis(0.0f, 1.0f, 0.0f, 0.0f);
const Vector4 kZAxis(0.0f, 0.0f, 1.0f, 0.0f);
} // namespace

TEST(Quaternion, MultiplyIsTheHamiltonProductThisTimesOther)
{
    const std::vector<Quaternion> rotations = SampleRotations();
    for (size_t i = 0; i + 1 < rotations.size(); ++i)
    {
        const Quaternion& a = rotations[i];
        const Quaternion& b = rotations[i + 1];
        EXPECT_TRUE(VectorsNear(a.Multiply(b), HamiltonReference(a, b), 2e-6f)) << i;
        Quaternion inPlace = a;
        inPlace.MultiplyInPlace(b);
        EXPECT_TRUE(VectorsNear(inPlace, a.Multiply(b), 0.0f)) << i;
    }
    // Unequal, non-unit operands too: the form holds for any four floats.
    const Quaternion p(1.0f, -2.0f, 3.0f, 0.5f);
    const Quaternion q(-0.25f, 4.0f, 1.5f, -2.0f);
    EXPECT_TRUE(VectorsNear(p.Multiply(q), HamiltonReference(p, q), 1e-5f));
    EXPECT_TRUE(VectorsNear(p.Multiply(Quaternion::Identity()), p, 1e-6f));
}

TEST(Quaternion, FromAxisAngleTurnsRightHandedAboutTheNormalisedAxis)
{
    // A quarter turn about +y takes +x to -z; the axis length does not matter.
    const Quaternion q = Quaternion::FromAxisAngle(Vector4(0.0f, 5.0f, 0.0f, 3.0f), kHalfPi);
    EXPECT_TRUE(VectorsNear(q, Vector4(0.0f, 0.70710677f, 0.0f, 0.70710677f), 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector4(1.0f, 0.0f, 0.0f, 1.0f).RotateByQuaternion(q), Vector4(0.0f, 0.0f, -1.0f, 0.0f), 1e-6f));

    Quaternion set(9.0f, 9.0f, 9.0f, 9.0f);
    set.SetFromAxisAngle(kZAxis, kPi);
    EXPECT_TRUE(VectorsNear(set, Vector4(0.0f, 0.0f, 1.0f, 0.0f), 1e-6f));
}

TEST(Quaternion, RotationAgreesWithTheMatrixOfTheSameQuaternion)
{
    const Vector4 v(0.3f, -1.2f, 2.5f, 1.0f);
    for (const Quaternion& q : SampleRotations())
    {
        const Matrix44 m = Matrix44::FromQuaternionAndPosition(q, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        const Vector4 rotated = v.RotateByQuaternion(q);
        EXPECT_EQ(rotated.w, 0.0f);
        EXPECT_TRUE(VectorsNear(rotated, m.TransformDirection(v), 5e-6f));
    }
}

TEST(Quaternion, SetNormalisedFallsBackToTheIdentityForTinyQuaternions)
{
    Quaternion tiny(0.0f, 0.0f, 0.0f, 0.001f);
    EXPECT_TRUE(VectorsNear(tiny.SetNormalised(), Quaternion::Identity(), 0.0f));
    Quaternion nearLimit(0.0f, 0.0f, 0.0031f, 0.0f);   // 9.61e-6, still below 1e-5
    EXPECT_TRUE(VectorsNear(nearLimit.SetNormalised(), Quaternion::Identity(), 0.0f));
    Quaternion small(0.0f, 0.0f, 0.0032f, 0.0f);       // 1.024e-5
    EXPECT_TRUE(VectorsNear(small.SetNormalised(), Vector4(0.0f, 0.0f, 1.0f, 0.0f), 1e-6f));
    Quaternion long_(0.0f, 3.0f, 0.0f, 4.0f);
    EXPECT_TRUE(VectorsNear(long_.SetNormalised(), Vector4(0.0f, 0.6f, 0.0f, 0.8f), 1e-6f));
}

TEST(Quaternion, SlerpOfOppositeSignsKeepsTheRotation)
{
    for (const Quaternion& q : SampleRotations())
    {
        const Quaternion minus(q.Negate());
        const Quaternion half = q.Slerp(minus, 0.5f);
        EXPECT_TRUE(VectorsNear(half, q, 1e-6f));
    }
}

TEST(Quaternion, SlerpEndsAndArcs)
{
    const Quaternion start = Quaternion::Identity();
    const Quaternion wide = Quaternion::FromAxisAngle(kYAxis, 1.2f);     // 1 - cos(0.6) > 0.05: the arc
    const Quaternion narrow = Quaternion::FromAxisAngle(kYAxis, 0.2f);   // the linear path

    EXPECT_TRUE(VectorsNear(start.Slerp(wide, 0.000009f), start, 0.0f));
    EXPECT_TRUE(VectorsNear(start.Slerp(wide, 0.999991f), wide, 0.0f));
    // The end is answered as given, even when it is the far sign of the rotation.
    const Quaternion farSign(wide.Negate());
    EXPECT_TRUE(VectorsNear(start.Slerp(farSign, 1.0f), farSign, 0.0f));

    for (float t : {0.1f, 0.25f, 0.5f, 0.9f})
    {
        EXPECT_TRUE(VectorsNear(start.Slerp(wide, t), Quaternion::FromAxisAngle(kYAxis, 1.2f * t), 2e-6f)) << t;
        EXPECT_TRUE(VectorsNear(start.Slerp(farSign, t), Quaternion::FromAxisAngle(kYAxis, 1.2f * t), 2e-6f)) << t;
        const Quaternion linear = start.Slerp(narrow, t);
        EXPECT_NEAR(linear.Length4(), 1.0f, 1e-6f);
        EXPECT_TRUE(VectorsNear(linear, Quaternion::FromAxisAngle(kYAxis, 0.2f * t), 1e-4f)) << t;
    }
}

TEST(Quaternion, FromMatrixInvertsTheRotationRows)
{
    for (const Quaternion& q : SampleRotations())
    {
        const Matrix33 m33 = Matrix33::FromQuaternion(q);
        const Matrix44 m44 = Matrix44::FromQuaternionAndPosition(q, Vector4(7.0f, 8.0f, 9.0f, 1.0f));
        const Quaternion back33 = Quaternion::FromMatrix33(m33);
        const Quaternion back44 = Quaternion::FromMatrix(m44);
        EXPECT_TRUE(SameRotation(back33, q, 2e-6f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_TRUE(VectorsNear(back44, back33, 0.0f));
        EXPECT_NEAR(back33.Length4(), 1.0f, 2e-6f);
    }
}
