// The death penalty: 5000 in the era "Now", 500 in "Then", floored at 0, nothing inside a mission,
// for a character that does not count as dead, or while the money reward is on.
#include "game/session/DeathPenalty.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Fields follow the order of Apply's parameters, with the expected money last. The rows below are
// filled by position, so swapping two fields of like type, such as the bools, would still compile
// but change what each row tests.
struct PenaltyCase
{
    // Becomes the end of the test's name, so it must be unique in the list and hold nothing but
    // letters, digits and underscores.
    const char* m_name;
    int32_t m_money;
    // 1 is "Now", with the 5000 cost; 0 is "Then", with the 500 cost.
    int32_t m_era;
    bool m_insideMission;
    bool m_dead;
    bool m_rewardSix;
    int32_t m_after;
};

class DeathPenaltyTest : public testing::TestWithParam<PenaltyCase>
{
};
} // namespace

TEST_P(DeathPenaltyTest, LeavesTheMoney)
{
    const PenaltyCase& c = GetParam();
    EXPECT_EQ(DeathPenalty::Apply(c.m_money, c.m_era, c.m_insideMission, c.m_dead, c.m_rewardSix), c.m_after);
}

// 499 in "Then" would come to -1 and is raised to 0. The lowest int32_t minus 5000 does not fit
// the type, so that row guards against subtracting before the sign is looked at.
INSTANTIATE_TEST_SUITE_P(
    Deaths, DeathPenaltyTest,
    testing::Values(PenaltyCase{"NowCosts5000", 12000, 1, false, true, false, 7000},
                    PenaltyCase{"ThenCosts500", 12000, 0, false, true, false, 11500},
                    PenaltyCase{"FlooredAtZeroInNow", 3000, 1, false, true, false, 0},
                    PenaltyCase{"FlooredAtZeroInThen", 499, 0, false, true, false, 0},
                    PenaltyCase{"ExactlyTheCost", 5000, 1, false, true, false, 0},
                    PenaltyCase{"NothingInsideAMission", 12000, 1, true, true, false, 12000},
                    PenaltyCase{"NothingWhenNotDead", 12000, 1, false, false, false, 12000},
                    PenaltyCase{"NothingWithTheMoneyReward", 12000, 1, false, true, true, 12000},
                    PenaltyCase{"DamagedNegativeMoneyBecomesZero", -40, 0, false, true, false, 0},
                    PenaltyCase{"LowestMoneyDoesNotOverflow", std::numeric_limits<int32_t>::min(), 1, false, true,
                                false, 0}),
    [](const testing::TestParamInfo<PenaltyCase>& c) { return std::string(c.param.m_name); });
