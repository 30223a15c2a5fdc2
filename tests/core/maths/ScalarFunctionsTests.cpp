#include "core/maths/ScalarFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ScalarFunctions, FastExpUsesTheSeriesThenTheStoredPowersOfE)
{
    EXPECT_EQ(FastExp(0.0f), 1.0f);
    EXPECT_EQ(FastExp(1.0f), 2.7182817f);
    // 3 = 2 + 1: the rest's value times e², the rest itself being e^0·e.
    EXPECT_EQ(FastExp(3.0f), (1.0f * 2.7182817f) * 7.389056f);
    EXPECT_EQ(FastExp(64.0f), 6.235149e27f);
    EXPECT_EQ(FastExp(100.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(FastExp(-1.0f), 1.0f / 2.7182817f);
    // Just above -0.75 the series itself is used, below it the inverse of the positive side.
    EXPECT_EQ(FastExp(-0.5f), 1.0f + -0.5f * (1.0f + -0.5f * (0.5f + -0.5f * (0.1666667f + -0.5f * (0.04166667f + -0.5f * 0.008333333f)))));
    EXPECT_EQ(FastExp(-0.8f), 1.0f / FastExp(0.8f));
}

TEST(ScalarFunctions, FastExpStaysCloseToTheLibraryAndEndsCleanly)
{
    double worst = 0.0;
    for (int i = 0; i <= 10000; ++i)
    {
        const float x = -20.0f + 100.0f * static_cast<float>(i) / 10000.0f;
        const double reference = std::exp(static_cast<double>(x));
        worst = std::max(worst, std::fabs(FastExp(x) - reference) / reference);
    }
    EXPECT_LT(worst, 1e-3);
    EXPECT_EQ(FastExp(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_EQ(FastExp(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_TRUE(std::isnan(FastExp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(FastExp(1e30f), std::numeric_limits<float>::infinity());
}

TEST(ScalarFunctions, RateLimitedClampMovesAtMostOneStepThenClamps)
{
    struct Case
    {
        float m_upper, m_lower, m_current, m_step, m_target, m_expected;
    };
    const Case cases[] = {
        {10.0f, -10.0f, 0.0f, 1.0f, 5.0f, 1.0f},     // limited by the step upwards
        {10.0f, -10.0f, 0.0f, 1.0f, -5.0f, -1.0f},   // and downwards
        {10.0f, -10.0f, 0.0f, 1.0f, 0.5f, 0.5f},     // within reach
        {0.8f, -10.0f, 0.0f, 1.0f, 5.0f, 0.8f},      // the upper bound wins over the step
        {10.0f, 2.0f, 0.0f, 1.0f, 0.5f, 2.0f},       // the lower bound wins last
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateLimitedClamp(c.m_upper, c.m_lower, c.m_current, c.m_step, c.m_target), c.m_expected)
            << c.m_current << " towards " << c.m_target;
}

TEST(ScalarFunctions, FloatNearlyEqualScalesItsToleranceWithTheFirstValue)
{
    EXPECT_TRUE(FloatNearlyEqual(1.0f, 1.000009f));      // tolerance 2 × 5e-6
    EXPECT_FALSE(FloatNearlyEqual(1.0f, 1.000011f));
    EXPECT_TRUE(FloatNearlyEqual(0.25f, 0.250004f));     // at least 1 × 5e-6
    EXPECT_FALSE(FloatNearlyEqual(0.25f, 0.250006f));
    EXPECT_TRUE(FloatNearlyEqual(0.0f, 0.0000049f));
    EXPECT_FALSE(FloatNearlyEqual(0.0f, 0.0000051f));
    EXPECT_TRUE(FloatNearlyEqual(1000.0f, 1000.009f));    // tolerance 2000 × 5e-6
    EXPECT_FALSE(FloatNearlyEqual(1000.0f, 1000.011f));
    EXPECT_TRUE(FloatNearlyEqual(-1000.0f, -1000.009f));
    EXPECT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ(Abs(-3.5f), 3.5f);
    EXPECT_EQ(Max(-1.0f, -2.0f), -1.0f);
}
