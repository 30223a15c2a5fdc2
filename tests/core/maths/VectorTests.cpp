#include "core/maths/Vector2.h"
#include "core/maths/Vector3.h"
#include "core/maths/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectVector(const Vector4& actual, float x, float y, float z, float w)
{
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
    EXPECT_EQ(actual.w, w);
}

const Vector4 kA(1.0f, 2.0f, 3.0f, 4.0f);
const Vector4 kB(0.5f, -1.0f, 2.0f, 8.0f);
} // namespace

TEST(Vector4, ThreeComponentFormsWriteWZeroAndFourComponentFormsKeepIt)
{
    ExpectVector(kA.Add(kB), 1.5f, 1.0f, 5.0f, 12.0f);
    ExpectVector(kA.Add3(kB), 1.5f, 1.0f, 5.0f, 0.0f);
    ExpectVector(kA.Subtract(kB), 0.5f, 3.0f, 1.0f, -4.0f);
    ExpectVector(kA.Scale(2.0f), 2.0f, 4.0f, 6.0f, 8.0f);
    ExpectVector(kA.Scale3(2.0f), 2.0f, 4.0f, 6.0f, 0.0f);
    ExpectVector(kA.Divide(4.0f), 0.25f, 0.5f, 0.75f, 1.0f);
    ExpectVector(kA.Divide3(4.0f), 0.25f, 0.5f, 0.75f, 0.0f);
    ExpectVector(kA.Negate(), -1.0f, -2.0f, -3.0f, -4.0f);
    ExpectVector(kA.Negate3(), -1.0f, -2.0f, -3.0f, 0.0f);

    Vector4 v = kA;
    v.SetXyz(kB);
    ExpectVector(v, 0.5f, -1.0f, 2.0f, 0.0f);
    v.Copy(kA);
    ExpectVector(v, 1.0f, 2.0f, 3.0f, 4.0f);
    v.Set3(7.0f, 8.0f, 9.0f);
    ExpectVector(v, 7.0f, 8.0f, 9.0f, 0.0f);
}

TEST(Vector4, InPlaceFormsMatchTheirValueForms)
{
    Vector4 v = kA;
    ExpectVector(v.AddInPlace(kB), 1.5f, 1.0f, 5.0f, 12.0f);
    v = kA;
    ExpectVector(v.Add3InPlace(kB), 1.5f, 1.0f, 5.0f, 0.0f);
    v = kA;
    ExpectVector(v.SubtractInPlace(kB), 0.5f, 3.0f, 1.0f, -4.0f);
    v = kA;
    ExpectVector(v.ScaleInPlace(-1.0f), -1.0f, -2.0f, -3.0f, -4.0f);
    v = kA;
    ExpectVector(v.Scale3InPlace(2.0f), 2.0f, 4.0f, 6.0f, 0.0f);
    v = kA;
    ExpectVector(v.DivideInPlace(2.0f), 0.5f, 1.0f, 1.5f, 2.0f);
    v = kA;
    ExpectVector(v.DivideXyzInPlace(2.0f), 0.5f, 1.0f, 1.5f, 0.0f);
}

TEST(Vector4, DotsLengthsAndTheRightHandedCross)
{
    EXPECT_EQ(kA.Dot4(kB), 0.5f - 2.0f + 6.0f + 32.0f);
    EXPECT_EQ(kA.Dot3(kB), 0.5f - 2.0f + 6.0f);
    EXPECT_EQ(Vector4(3.0f, 4.0f, 0.0f, 12.0f).Length3(), 5.0f);
    EXPECT_EQ(Vector4(3.0f, 4.0f, 0.0f, 12.0f).Length4(), 13.0f);
    ExpectVector(Vector4(1, 0, 0, 5).Cross(Vector4(0, 1, 0, 7)), 0.0f, 0.0f, 1.0f, 0.0f);
    ExpectVector(Vector4(0, 1, 0, 0).Cross(Vector4(0, 0, 1, 0)), 1.0f, 0.0f, 0.0f, 0.0f);
    ExpectVector(Vector4(0, 0, 1, 0).Cross(Vector4(1, 0, 0, 0)), 0.0f, 1.0f, 0.0f, 0.0f);
    const Vector4 c = kA.Cross(kB);
    EXPECT_EQ(c.Dot3(kA), 0.0f);
    EXPECT_EQ(c.Dot3(kB), 0.0f);
}

TEST(Vector4, NormalisationsOverThreeAndFourComponents)
{
    Vector4 v(3.0f, 0.0f, 4.0f, 9.0f);
    ExpectVector(v.SetNormalised3(), 0.6f, 0.0f, 0.8f, 0.0f);

    Vector4 four(0.0f, 3.0f, 0.0f, 4.0f);
    ExpectVector(four.SetNormalised4(), 0.0f, 0.6f, 0.0f, 0.8f);

    Vector4 assigned(9.0f, 9.0f, 9.0f, 9.0f);
    ExpectVector(assigned.AssignNormalised(Vector4(0.0f, 0.0f, 4.0f, 3.0f)), 0.0f, 0.0f, 0.8f, 0.6f);
}

TEST(Vector4, LerpAndTheThresholdTests)
{
    ExpectVector(kA.Lerp(kB, 0.0f), 1.0f, 2.0f, 3.0f, 4.0f);
    ExpectVector(kA.Lerp(kB, 1.0f), 0.5f, -1.0f, 2.0f, 8.0f);
    ExpectVector(kA.Lerp(kB, 0.5f), 0.75f, 0.5f, 2.5f, 6.0f);

    // IsShorterThan measures all four components.
    EXPECT_TRUE(Vector4(3.0f, 0.0f, 0.0f, 0.0f).IsShorterThan(3.1f));
    EXPECT_FALSE(Vector4(3.0f, 0.0f, 0.0f, 1.0f).IsShorterThan(3.1f));
    EXPECT_FALSE(Vector4(3.0f, 0.0f, 0.0f, 0.0f).IsShorterThan(3.0f));

    EXPECT_TRUE(Vector4(0.0f, 0.0f, 0.0f, 0.0f).IsZero());
    EXPECT_FALSE(Vector4(0.0f, 0.0f, 0.0f, 1e-20f).IsZero());
    EXPECT_TRUE(Vector4(0.0f, 5e-6f, 0.0f, 100.0f).IsNearlyZero3());   // 2.5e-11, w ignored
    EXPECT_FALSE(Vector4(0.0f, 2e-5f, 0.0f, 0.0f).IsNearlyZero3());    // 4e-10

    EXPECT_TRUE(kA.NearlyEqual(Vector4(1.000001f, 2.000002f, 3.0f, 4.00001f)));
    EXPECT_FALSE(kA.NearlyEqual(Vector4(1.0f, 2.0f, 3.0f, 4.0001f)));
}

TEST(Vector4, ComponentsByIndex)
{
    Vector4 v = kA;
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[3], 4.0f);
    v[2] = -7.0f;
    EXPECT_EQ(v.z, -7.0f);
}

TEST(Vector3, NormalisedKeepsTheZeroVectorAndSubtractGivesADirection)
{
    const Vector3 n = Vector3(0.0f, -3.0f, 4.0f).Normalised();
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, -0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    const Vector3 zero = Vector3(0.0f, 0.0f, 0.0f).Normalised();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    ExpectVector(Vector3(5.0f, 6.0f, 7.0f).Subtract(Vector3(1.0f, 2.0f, 3.0f)), 4.0f, 4.0f, 4.0f, 0.0f);
}

TEST(Vector2, TwoComponentFormsAndExactEquality)
{
    Vector2 v;
    v.Set(3.0f, -4.0f);
    EXPECT_TRUE(v.Subtract(Vector2(1.0f, 1.0f)).Equals(Vector2(2.0f, -5.0f)));
    EXPECT_TRUE(v.Scale(0.5f).Equals(Vector2(1.5f, -2.0f)));
    EXPECT_FALSE(v.Equals(Vector2(3.0f, std::nextafter(-4.0f, 0.0f))));
    Vector2 n;
    n.AssignNormalised(v);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, -0.8f);
}
