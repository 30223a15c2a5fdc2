#include "core/maths/TrafficFunctions.h"
#include "core/maths/VehicleClassFunctions.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(VehicleClassFunctions, OnlyClassesThreeNineAndTenAreMotorbikes)
{
    for (VehicleClass vehicleClass = -1; vehicleClass <= 300; ++vehicleClass)
    {
        const bool motorbike = vehicleClass == 3 || vehicleClass == 9 || vehicleClass == 10;
        EXPECT_EQ(IsMotorbikeClass(vehicleClass), motorbike) << vehicleClass;
    }
    EXPECT_FALSE(IsMotorbikeClass(259));   // not the byte 3 with a high bit set
}

class StepTowardsTargetCases : public testing::TestWithParam<std::tuple<float, float, float, float, float>>
{
};

TEST_P(StepTowardsTargetCases, RisesByTheRemainingStretchAndFallsByTheCoveredOne)
{
    const auto [current, target, length, covered, expected] = GetParam();
    EXPECT_EQ(StepTowardsTarget(current, target, length, covered), expected);
}

INSTANTIATE_TEST_SUITE_P(TrafficFunctions, StepTowardsTargetCases,
                         testing::Values(std::make_tuple(10.0f, 12.0f, 4.0f, 0.0f, 11.0f),
                                         std::make_tuple(10.0f, 12.0f, 40.0f, 0.0f, 12.0f), // capped at the target
                                         std::make_tuple(10.0f, 12.0f, 8.0f, 4.0f, 11.0f),  // 0.25 × what is left
                                         std::make_tuple(10.0f, 8.0f, 0.0f, 20.0f, 9.0f),
                                         std::make_tuple(10.0f, 8.0f, 0.0f, 60.0f, 10.0f), // never above current
                                         std::make_tuple(10.0f, 10.0f, 5.0f, 2.0f, 10.0f)),
                         [](const testing::TestParamInfo<std::tuple<float, float, float, float, float>>& entry) {
                             return TestNames::Join(std::get<0>(entry.param), std::get<1>(entry.param),
                                                    std::get<2>(entry.param), std::get<3>(entry.param),
                                                    std::get<4>(entry.param));
                         }); // equal falls, capped

class ScaleAndClampSpeedCases : public testing::TestWithParam<std::tuple<float, float>>
{
};

TEST_P(ScaleAndClampSpeedCases, TakesFourFifthsWithinThreeToTwentySeven)
{
    const auto [length, expected] = GetParam();
    EXPECT_EQ(ScaleAndClampSpeed(length), expected);
}

INSTANTIATE_TEST_SUITE_P(TrafficFunctions, ScaleAndClampSpeedCases,
                         testing::Values(std::make_tuple(2.0f, 3.0f), std::make_tuple(20.0f, 16.0f),
                                         std::make_tuple(40.0f, 27.0f), std::make_tuple(3.75f, 3.0f),
                                         std::make_tuple(33.75f, 27.0f), std::make_tuple(-5.0f, 3.0f)),
                         [](const testing::TestParamInfo<std::tuple<float, float>>& entry) {
                             return TestNames::Join(std::get<0>(entry.param), std::get<1>(entry.param));
                         });

TEST(TrafficFunctions, CoinFlipReadsTheTopBitOfOneDraw)
{
    RandomGenerator agentA(RandomGenerator::kDefaultSeed);
    RandomGenerator agentB(RandomGenerator::kDefaultSeed);
    RandomGenerator twin(RandomGenerator::kDefaultSeed);
    int heads = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const bool flip = CoinFlip(agentA);
        ASSERT_EQ(flip, CoinFlip(agentB)) << "flip " << i;
        ASSERT_EQ(flip, (twin.Next() & 0x80000000u) != 0) << "flip " << i;
        heads += flip ? 1 : 0;
    }
    EXPECT_GT(heads, 400);
    EXPECT_LT(heads, 600);
    // The first draw of the usual seed, 0x63502D5D, has its top bit clear.
    RandomGenerator fresh(RandomGenerator::kDefaultSeed);
    EXPECT_FALSE(CoinFlip(fresh));
}
