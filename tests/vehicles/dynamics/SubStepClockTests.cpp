#include "vehicles/dynamics/SubStepClock.h"

#include <gtest/gtest.h>

namespace
{
int32_t SubStepsFiredIn(int32_t steps)
{
    SubStepClock clock;
    int32_t fired = 0;
    for (int32_t i = 0; i < steps; ++i)
        fired += clock.Advance() ? 1 : 0;
    return fired;
}
} // namespace

// The accumulator is a float: 1/120 added five times comes out just above 0.04, so the first
// sub-step fires on step 5 and the rounding of later steps moves one firing a step earlier.
TEST(SubStepClock, FiresFiveTimesIn24StepsAnd25TimesIn120)
{
    EXPECT_EQ(SubStepsFiredIn(4), 0);
    EXPECT_EQ(SubStepsFiredIn(5), 1);
    EXPECT_EQ(SubStepsFiredIn(24), 5);
    EXPECT_EQ(SubStepsFiredIn(120), 25);
}

TEST(SubStepClock, ThePhaseStaysWithinZeroAndOne)
{
    SubStepClock clock;
    for (int32_t i = 0; i < 600; ++i)
    {
        clock.Advance();
        ASSERT_GE(clock.GetPhaseFraction(), 0.0f) << i;
        ASSERT_LT(clock.GetPhaseFraction(), 1.0f) << i;
    }
}
