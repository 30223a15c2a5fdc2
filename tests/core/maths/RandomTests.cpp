#include "core/maths/QuickRandom.h"
#include "core/maths/RandomGenerator.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace
{
struct SequenceCase
{
    uint32_t m_seed;
    uint32_t m_first[6];   ///< the first six draws after seeding, worked out separately from the definition
};

class RandomGeneratorSequences : public testing::TestWithParam<SequenceCase>
{
};

/// Restores the shared quick generator's seed so that tests do not depend on their order.
class QuickRandomTest : public testing::Test
{
protected:
    void SetUp() override { m_saved = GetQuickRandomSeed(); }
    void TearDown() override { SetQuickRandomSeed(m_saved); }

private:
    uint32_t m_saved = 0;
};
} // namespace

TEST_P(RandomGeneratorSequences, SeedThenNextGivesTheLaggedSequence)
{
    const SequenceCase& c = GetParam();
    RandomGenerator generator;
    generator.Seed(c.m_seed);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(generator.Next(), c.m_first[i]) << "draw " << i;
}

INSTANTIATE_TEST_SUITE_P(
    RandomGenerator, RandomGeneratorSequences,
    testing::Values(SequenceCase{123435, {0x63502d5d, 0x46972299, 0x3f46e07b, 0x9817ee8f, 0x336a8d2b, 0x5c9747a6}},
                    SequenceCase{1, {0xfc49eb07, 0xd62b08c7, 0xd4302389, 0x715d72c9, 0x6d24b689, 0xacb3f38a}},
                    // Seeds are made odd: 0 runs exactly as 1.
                    SequenceCase{0, {0xfc49eb07, 0xd62b08c7, 0xd4302389, 0x715d72c9, 0x6d24b689, 0xacb3f38a}},
                    SequenceCase{0xFFFFFFFF, {0xb3563889, 0x835d55bd, 0x58fcd1df, 0x1624709b, 0xbb2f25ef, 0x3ae580de}}),
    [](const testing::TestParamInfo<SequenceCase>& entry) { return TestNames::Join("Seed", entry.param.m_seed); });

TEST(RandomGenerator, GeneratorsSeededAlikeRunAlikeAndReseedingRestarts)
{
    RandomGenerator a(RandomGenerator::kDefaultSeed);
    RandomGenerator b;
    b.Seed(RandomGenerator::kDefaultSeed);
    uint32_t firstOfA = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t value = a.Next();
        if (i == 0)
            firstOfA = value;
        ASSERT_EQ(value, b.Next()) << "draw " << i;
    }
    a.Seed(RandomGenerator::kDefaultSeed);
    EXPECT_EQ(a.Next(), firstOfA);
}

TEST(RandomGenerator, NextUnitFloatScalesTheDrawIntoTheUnitInterval)
{
    RandomGenerator generator(RandomGenerator::kDefaultSeed);
    RandomGenerator twin(RandomGenerator::kDefaultSeed);
    for (int i = 0; i < 1000; ++i)
    {
        const float value = generator.NextUnitFloat();
        const uint32_t draw = twin.Next();
        ASSERT_EQ(value, static_cast<float>(draw) * 0x1p-32f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
}

TEST(RandomGenerator, NextUnitFloatNeverReachesOne)
{
    // This seed's first draw is 0xFFFFFFED, which single precision would round up to exactly 1.
    constexpr uint32_t kSeedWithTopDraw = 30432155;
    RandomGenerator twin(kSeedWithTopDraw);
    ASSERT_EQ(twin.Next(), 0xFFFFFFEDu);
    RandomGenerator generator(kSeedWithTopDraw);
    EXPECT_EQ(generator.NextUnitFloat(), 0x1.fffffep-1f);
}

TEST_F(QuickRandomTest, FirstValueOfTheProcessComesFromSeedZero)
{
    SetQuickRandomSeed(0);
    const float first = NextRandomFloat();
    // The seed becomes 0x3C6EF35F; its low 23 bits 0x6EF35F over 2^23.
    EXPECT_EQ(first, static_cast<float>(0x6EF35F) / static_cast<float>(1 << 23));
    EXPECT_NEAR(first, 0.8668f, 0.0001f);
    EXPECT_EQ(GetQuickRandomSeed(), 0x3C6EF35Fu);
    EXPECT_EQ(NextRandomFloat(), static_cast<float>(0x502932) / static_cast<float>(1 << 23));
    EXPECT_EQ(GetQuickRandomSeed(), 0x47502932u);
}

TEST_F(QuickRandomTest, ValuesStayBelowOneAtTheTopOfTheMantissa)
{
    // A seed whose next value has all 23 low bits set: (s·1664525 + 1013904223) & 0x7FFFFF = 0x7FFFFF.
    // The multiplier is odd, so s = (0x7FFFFF - 1013904223)·1664525⁻¹ mod 2^23 exists; search it.
    uint32_t seed = 0;
    while (((seed * 1664525u + 1013904223u) & 0x7FFFFFu) != 0x7FFFFFu)
        ++seed;
    SetQuickRandomSeed(seed);
    EXPECT_EQ(NextRandomFloat(), 1.0f - 0x1p-23f);
    for (int i = 0; i < 100000; ++i)
    {
        const float value = NextRandomFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
}
