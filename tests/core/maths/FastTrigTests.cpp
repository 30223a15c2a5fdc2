/*
 * Holds the fast trigonometric approximations to three kinds of demand: exact results at chosen
 * inputs, closeness to worked values, and a bound on the worst error against the double-precision
 * standard library. MaximumError drives the sweeps of one-argument functions, while the
 * two-argument arctangent has its own loop around a circle. Exact comparisons pin the arithmetic
 * itself, so even a more accurate formula could fail them.
 */
#include "core/maths/FastTrig.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// m_a and m_b are passed to ApproxAtan2 in that order, so m_a lies on the sine side and m_b on the
// cosine side; m_expected is in radians.
struct AngleCase
{
    float m_a;
    float m_b;
    float m_expected;
};

/// The largest |approximation - reference| over an evenly spaced sweep.
template <typename Approximation, typename Reference>
double MaximumError(float from, float to, int steps, Approximation approximation, Reference reference)
{
    double worst = 0.0;
    for (int i = 0; i <= steps; ++i)
    {
        // The point is rounded to float first and then given to both functions, so the rounding of
        // x is not counted as error. From -1 to 1 the last step gives -1 + 2 * 20000 / 20000 = 1
        // exactly, which keeps std::acos and std::asin inside their domain.
        const float x = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        worst = std::max(worst, std::fabs(static_cast<double>(approximation(x)) - reference(static_cast<double>(x))));
    }
    return worst;
}
} // namespace

TEST(FastTrig, SineAndCosineHitTheirKeyValues)
{
    EXPECT_NEAR(FastSin(kHalfPi), 1.0f, 1e-6f);
    EXPECT_NEAR(FastSin(-kHalfPi), -1.0f, 1e-6f);
    EXPECT_NEAR(FastSin(7.0f), FastSin(7.0f - kTwoPi), 1e-5f);
    EXPECT_NEAR(FastCos(kPi), -1.0f, 1e-6f);
    EXPECT_NEAR(FastCos(-kPi), -1.0f, 1e-6f);
    EXPECT_EQ(FastSin(0.0f), 0.0f);
    EXPECT_EQ(FastCos(0.0f), 1.0f);
}

TEST(FastTrig, SineAndCosineFollowTheLibraryAcrossEveryQuadrantAndManyTurns)
{
    // Within a turn the series is as good as single precision; far out the reduction's rounding grows.
    EXPECT_LT(MaximumError(-kTwoPi, kTwoPi, 20000, FastSin, [](double x) { return std::sin(x); }), 2e-6);
    EXPECT_LT(MaximumError(-kTwoPi, kTwoPi, 20000, FastCos, [](double x) { return std::cos(x); }), 2e-6);
    EXPECT_LT(MaximumError(-200.0f, 200.0f, 20000, FastSin, [](double x) { return std::sin(x); }), 5e-5);
    EXPECT_LT(MaximumError(-200.0f, 200.0f, 20000, FastCos, [](double x) { return std::cos(x); }), 5e-5);
}

TEST(FastTrig, TangentIsSineOverCosine)
{
    for (float x : {-1.2f, -0.3f, 0.0f, 0.7f, 2.0f, 4.0f})
        EXPECT_EQ(FastTan(x), FastSin(x) / FastCos(x)) << x;
    EXPECT_NEAR(FastTan(kPi / 4.0f), 1.0f, 1e-6f);
}

TEST(FastTrig, ArctangentIsTheSingleRationalTerm)
{
    // The term is y / (1 + 0.28 * y * y), which at 1 gives 1 / 1.28 = 0.78125 and not π/4 (about
    // 0.7854). That gap of about 0.0041 is why the sweep below allows as much as 0.005.
    EXPECT_EQ(FastAtan(1.0f), 0.78125f);
    EXPECT_EQ(FastAtan(-1.0f), -0.78125f);
    EXPECT_EQ(FastAtan(0.0f), 0.0f);
    // Above 1 the term is folded through π/2: y = 1/2 gives π/2 - 0.5/1.07.
    EXPECT_NEAR(FastAtan(2.0f), kHalfPi - 0.5f / 1.07f, 1e-6f);
    EXPECT_NEAR(FastAtan(-2.0f), -(kHalfPi - 0.5f / 1.07f), 1e-6f);
    EXPECT_NEAR(FastAtan(1e30f), kHalfPi, 1e-6f);
    // The approximation's own error stays below 0.005 rad everywhere.
    EXPECT_LT(MaximumError(-50.0f, 50.0f, 20000, FastAtan, [](double x) { return std::atan(x); }), 0.005);
}

class ApproxAtan2Cases : public testing::TestWithParam<AngleCase>
{
};

TEST_P(ApproxAtan2Cases, AnswersTheAngleOfThePointWithTheFirstArgumentOnTheSineSide)
{
    const AngleCase& c = GetParam();
    EXPECT_NEAR(ApproxAtan2(c.m_a, c.m_b), c.m_expected, 1e-6f) << c.m_a << ", " << c.m_b;
}

// At (-3, -0.00002) the true angle is about 6.7e-6 beyond -π/2, more than the 1e-6 tolerance, so a
// tiny second argument has to count as zero. A negative second argument moves the quotient's angle
// by π: (1, -1) gives -0.78125 + π and (-1, -1) gives 0.78125 - π.
INSTANTIATE_TEST_SUITE_P(FastTrig, ApproxAtan2Cases,
                         testing::Values(AngleCase{0.0f, -1.0f, kPi}, AngleCase{0.0f, 1.0f, 0.0f},
                                         AngleCase{0.0f, 0.0f, 0.0f}, AngleCase{1.0f, 0.0f, kHalfPi},
                                         AngleCase{-1.0f, 0.0f, -kHalfPi}, AngleCase{1.0f, 0.000001f, kHalfPi},
                                         AngleCase{-3.0f, -0.00002f, -kHalfPi}, AngleCase{1.0f, 1.0f, 0.78125f},
                                         AngleCase{-1.0f, 1.0f, -0.78125f}, AngleCase{1.0f, -1.0f, kPi - 0.78125f},
                                         AngleCase{-1.0f, -1.0f, -kPi + 0.78125f},
                                         AngleCase{0.5f, -1.0f, kPi - 0.5f / 1.07f}),
                         [](const testing::TestParamInfo<AngleCase>& entry) {
                             return TestNames::Join("A", entry.param.m_a, "B", entry.param.m_b, "Expected",
                                                    entry.param.m_expected);
                         });

TEST(FastTrig, ApproxAtan2FollowsTheLibraryAroundTheCircle)
{
    double worst = 0.0;
    for (int i = 0; i < 3600; ++i)
    {
        // The half step keeps the 0.1 degree grid off the axes and off ±π, starting at -179.95
        // degrees. The difference below is not wrapped, so an answer on the other side of ±π would
        // count as an error of nearly 2π.
        const double angle = -M_PI + (i + 0.5) * (2.0 * M_PI / 3600.0);
        const float a = static_cast<float>(3.0 * std::sin(angle));
        const float b = static_cast<float>(3.0 * std::cos(angle));
        worst = std::max(worst, std::fabs(ApproxAtan2(a, b) - std::atan2(double(a), double(b))));
    }
    EXPECT_LT(worst, 0.005);
}

TEST(FastTrig, ArcCosineAndArcSineEndsAndAccuracy)
{
    EXPECT_EQ(FastAcos(1.0f), 0.0f);
    EXPECT_EQ(FastAcos(-1.0f), kPi);
    // The polynomial's constant term comes out here, about 6.8e-5 below π/2, which is inside the
    // 1e-4 the sweeps allow.
    EXPECT_EQ(FastAcos(0.0f), 1.5707288f);
    EXPECT_EQ(FastAcosCore(0.25f), std::sqrt(0.75f) * (((-0.0187293f * 0.25f + 0.074261f) * 0.25f - 0.2121144f) * 0.25f + 1.5707288f));
    EXPECT_EQ(FastAsin(1.0f), kHalfPi);
    EXPECT_EQ(FastAsin(-1.0f), -kHalfPi);
    EXPECT_EQ(FastAsin(-0.3f), -FastAsin(0.3f));
    EXPECT_LT(MaximumError(-1.0f, 1.0f, 20000, FastAcos, [](double x) { return std::acos(x); }), 1e-4);
    EXPECT_LT(MaximumError(-1.0f, 1.0f, 20000, FastAsin, [](double x) { return std::asin(x); }), 1e-4);
}

class AngleDifferenceCases : public testing::TestWithParam<std::tuple<float, float, float, float>>
{
};

TEST_P(AngleDifferenceCases, SubtractsTheHeadingAndWrapsIntoOneTurn)
{
    const auto [a, b, c, expected] = GetParam();
    const float difference = AngleDifference(a, b, c);
    EXPECT_NEAR(difference, expected, 1e-5f);
    EXPECT_LE(difference, kPi);
    EXPECT_GE(difference, -kPi);
}

// Each row expects c minus the angle of the point (a, b). For (0, -1) and c = -3 that is -3 - π,
// about -6.14, and adding 2π brings it to 0.14. The last row lands on -π and stays there, so both
// ends of the range are allowed.
INSTANTIATE_TEST_SUITE_P(FastTrig, AngleDifferenceCases,
                         testing::Values(std::make_tuple(0.0f, 1.0f, 0.5f, 0.5f),
                                         std::make_tuple(0.0f, -1.0f, 3.0f, 3.0f - kPi),
                                         std::make_tuple(0.0f, -1.0f, -3.0f, -3.0f - kPi + kTwoPi),
                                         std::make_tuple(-1.0f, -1.0f, 3.0f, 3.0f - (-kPi + 0.78125f) - kTwoPi),
                                         std::make_tuple(1.0f, 0.0f, -kHalfPi, -kPi)),
                         [](const testing::TestParamInfo<std::tuple<float, float, float, float>>& entry) {
                             return TestNames::Join(std::get<0>(entry.param), std::get<1>(entry.param),
                                                    std::get<2>(entry.param), std::get<3>(entry.param));
                         });
