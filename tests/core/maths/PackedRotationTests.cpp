#include "core/maths/PackedQuaternion.h"
#include "core/maths/PackedUnitVector.h"
#include "tests/core/maths/MathsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Layout = PackedQuaternionLayout;
namespace NormalLayout = PackedUnitVectorLayout;

TEST(PackedQuaternion, IdentityPacksToItsCentreFieldsAndUnpacksExactly)
{
    const uint32_t packed = PackQuaternion32(Quaternion::Identity());
    EXPECT_EQ((packed >> Layout::kLargestShift) & Layout::kIndexMask, 3u);
    EXPECT_EQ((packed >> Layout::kSecondShift) & Layout::kIndexMask, 0u);
    EXPECT_EQ((packed >> Layout::kSecondFieldShift) & Layout::kSecondFieldMask, 511u);
    EXPECT_EQ((packed >> Layout::kFirstRestShift) & Layout::kRestFieldMask, 255u);
    EXPECT_EQ((packed >> Layout::kSecondRestShift) & Layout::kRestFieldMask, 255u);
    EXPECT_EQ(packed, 0xC7FDFEFFu);
    const Quaternion back = UnpackQuaternion32(packed);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_EQ(back.w, 1.0f);
}

TEST(PackedQuaternion, FieldsFollowTheComponentOrderAndTheSignOfTheLargest)
{
    // Largest |component| is z (negative, so the quaternion is negated), next is x; y and w remain.
    const Quaternion q(0.5f, -0.1f, -0.8f, 0.3f);
    const uint32_t packed = PackQuaternion32(Quaternion(q.Scale(1.0f / q.Length4())));
    EXPECT_EQ((packed >> Layout::kLargestShift) & Layout::kIndexMask, 2u);
    EXPECT_EQ((packed >> Layout::kSecondShift) & Layout::kIndexMask, 0u);
    // After negation x is negative: below the centre 511; y positive, w negative.
    EXPECT_LT((packed >> Layout::kSecondFieldShift) & Layout::kSecondFieldMask, 511u);
    EXPECT_GT((packed >> Layout::kFirstRestShift) & Layout::kRestFieldMask, 255u);
    EXPECT_LT((packed >> Layout::kSecondRestShift) & Layout::kRestFieldMask, 255u);
    // Ties go to the lower index.
    const uint32_t tied = PackQuaternion32(Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ((tied >> Layout::kLargestShift) & Layout::kIndexMask, 0u);
    EXPECT_EQ((tied >> Layout::kSecondShift) & Layout::kIndexMask, 1u);
}

TEST(PackedQuaternion, RoundTripKeepsEveryRotation)
{
    for (const Quaternion& q : SampleRotations())
    {
        const Quaternion back = UnpackQuaternion32(PackQuaternion32(q));
        EXPECT_TRUE(SameRotation(back, q, 2e-5f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(back.Length4(), 1.0f, 1e-6f);
    }
}

TEST(PackedQuaternion, DamagedWordsStillUnpackToFiniteComponents)
{
    // Every field at its maximum (also names one component as both largest and second),
    // fields whose squares exceed 1, and all zeros.
    for (uint32_t damaged : {0xFFFFFFFFu, 0x0FFFFFFFu, 0x00000000u, 0xC0000000u, 0x7FFFFFFFu})
    {
        const Quaternion q = UnpackQuaternion32(damaged);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(q[i])) << std::hex << damaged << " component " << i;
    }
}

TEST(PackedUnitVector, RowsAndPositionsOfTheAxes)
{
    const uint16_t allPositive = NormalLayout::kPositiveXBit | NormalLayout::kPositiveYBit | NormalLayout::kPositiveZBit;
    EXPECT_EQ(PackNormal16(Vector4(0.0f, 1.0f, 0.0f, 0.0f)), allPositive);                // row 0
    EXPECT_EQ(PackNormal16(Vector4(1.0f, 0.0f, 0.0f, 0.0f)), allPositive | (89 * 89));    // row 89, position 0
    EXPECT_EQ(PackNormal16(Vector4(0.0f, 0.0f, 1.0f, 0.0f)), allPositive | (89 * 89 + 178));
    EXPECT_EQ(PackNormal16(Vector4(0.0f, -2.0f, 0.0f, 0.0f)), NormalLayout::kPositiveXBit | NormalLayout::kPositiveZBit);
    EXPECT_EQ(PackNormal16(Vector4(-1.0f, 0.0f, -1.0f, 0.0f)) & ~NormalLayout::kIndexMask, NormalLayout::kPositiveYBit);
    // The zero vector has no direction; it packs as +y rather than from NaN.
    EXPECT_EQ(PackNormal16(Vector4(0.0f, 0.0f, 0.0f, 0.0f)), allPositive);

    EXPECT_TRUE(VectorsNear(UnpackNormal16(allPositive), Vector4(0.0f, 1.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_TRUE(VectorsNear(UnpackNormal16(NormalLayout::kPositiveXBit | NormalLayout::kPositiveZBit), Vector4(0.0f, -1.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_TRUE(VectorsNear(UnpackNormal16(allPositive | (89 * 89)), Vector4(1.0f, 0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_TRUE(VectorsNear(UnpackNormal16(NormalLayout::kPositiveYBit | (89 * 89 + 178)), Vector4(0.0f, 0.0f, -1.0f, 0.0f), 0.0f));
}

TEST(PackedUnitVector, RoundTripStaysWithinTheGridSpacing)
{
    // Directions over the whole sphere; the grid is about 1/89 of a quarter turn per step.
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    float worstCosine = 1.0f;
    for (int i = 0; i < 20000; ++i)
    {
        Vector4 v(random.NextUnitFloat() * 2.0f - 1.0f, random.NextUnitFloat() * 2.0f - 1.0f,
                  random.NextUnitFloat() * 2.0f - 1.0f, 0.0f);
        if (v.Length3() < 0.01f)
            continue;
        v.SetNormalised3();
        const Vector4 back = UnpackNormal16(PackNormal16(v));
        ASSERT_NEAR(back.Length3(), 1.0f, 1e-6f);
        ASSERT_EQ(back.w, 0.0f);
        worstCosine = std::min(worstCosine, back.Dot3(v));
    }
    EXPECT_GT(worstCosine, std::cos(0.035f));
}

TEST(PackedUnitVector, EveryWordUnpacksToAUnitVector)
{
    for (uint32_t word = 0; word <= 0xFFFF; ++word)
    {
        const Vector4 v = UnpackNormal16(static_cast<uint16_t>(word));
        ASSERT_NEAR(v.Length3(), 1.0f, 1e-6f) << word;
    }
}
