// A value that follows its target at limited rates within its bounds.
#include "core/maths/RateLimitedValue.h"

#include <gtest/gtest.h>

TEST(RateLimitedValue, RisesAndFallsAtItsRatesWithoutPassingTheTargetAndStaysWithinItsBounds)
{
    RateLimitedValue value{0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 1.0f};
    value.SetTarget(0.6f);
    EXPECT_FLOAT_EQ(value.Update(), 0.25f);
    EXPECT_FLOAT_EQ(value.Update(), 0.5f);
    EXPECT_FLOAT_EQ(value.Update(), 0.6f) << "stops at the target";
    EXPECT_FLOAT_EQ(value.Update(), 0.6f);
    value.SetTarget(-3.0f);
    EXPECT_FLOAT_EQ(value.m_target, 0.0f) << "the target is kept within the bounds";
    EXPECT_FLOAT_EQ(value.Update(), 0.1f) << "falling by 0.5";
    EXPECT_FLOAT_EQ(value.Update(), 0.0f);
    value.m_current = 7.0f;
    value.SetTarget(1.0f);
    EXPECT_FLOAT_EQ(value.Update(), 1.0f) << "a current value outside the bounds is brought back";
}
