// The instance kinds' maths: the stable quadratic with its degenerate cases, the landing timer
// from a flight time, and the rotation between two unit vectors including opposite ones.
#include "world/static/WorldInstanceMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(WorldInstanceMathsTests, SolveQuadraticGivesBothRootsAndNeverDividesByZero)
{
    // -4.9 t^2 + 0 t + 10 = 0: t = +-sqrt(10 / 4.9).
    QuadraticRoots fall = SolveQuadratic(-4.9f, 0.0f, 10.0f);
    ASSERT_EQ(fall.m_count, 2u);
    // The roots are about 1.43 and -1.43, and their order is not fixed, so the larger one, the
    // landing still to come, is picked out.
    EXPECT_NEAR(std::fmax(fall.m_roots[0], fall.m_roots[1]), std::sqrt(10.0f / 4.9f), 1e-5f);
    EXPECT_EQ(SolveQuadratic(-4.9f, 0.0f, -10.0f).m_count, 0u) << "negative discriminant";
    const QuadraticRoots zero = SolveQuadratic(-4.9f, 0.0f, 0.0f);
    ASSERT_GE(zero.m_count, 1u) << "b = c = 0 has the double root 0";
    for (uint32_t i = 0; i < zero.m_count; ++i)
        EXPECT_TRUE(std::isfinite(zero.m_roots[i]));
    const QuadraticRoots linear = SolveQuadratic(0.0f, 2.0f, -4.0f);
    ASSERT_EQ(linear.m_count, 1u) << "a = 0 leaves the linear root only";
    EXPECT_FLOAT_EQ(linear.m_roots[0], 2.0f);
    EXPECT_EQ(SolveQuadratic(NAN, 1.0f, 1.0f).m_count, 0u);
}

TEST(WorldInstanceMathsTests, OnlyAFiniteFlightWithinRangeBecomesATimer)
{
    // The timer counts updates at 60 per second, so one second gives 60.
    EXPECT_EQ(LandingTimerFromFlightTime(1.0f), 60);
    // 0.02 * 60 = 1.2 updates, below the limit of 2. The answer -1 is also the timer of debris at
    // rest.
    EXPECT_EQ(LandingTimerFromFlightTime(0.02f), -1) << "under 2 updates rests at once";
    EXPECT_EQ(LandingTimerFromFlightTime(NAN), -1);
    EXPECT_EQ(LandingTimerFromFlightTime(std::numeric_limits<float>::infinity()), -1);
    // Finite as it stands, but times 60 it is beyond the largest float, so the range has to be
    // checked before converting to an integer.
    EXPECT_EQ(LandingTimerFromFlightTime(3.0e38f), -1);
}

TEST(WorldInstanceMathsTests, RotationBetweenOppositeVectorsTurnsAboutAPerpendicularAxis)
{
    // The first two pairs are opposite, where the cross product is zero and gives no axis. The
    // others are a right angle, an oblique turn and two equal vectors.
    const Vector4 cases[][2] = {{{0, 0, 1, 0}, {0, 0, -1, 0}},
                                {{0, 0, -1, 0}, {0, 0, 1, 0}},
                                {{0, 0, 1, 0}, {0, 1, 0, 0}},
                                {{0, 0, -1, 0}, {0.6f, 0, 0.8f, 0}},
                                {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    for (const auto& pair : cases)
    {
        const Matrix44 rotation = RotationBetween(pair[0], pair[1]);
        const Vector4 turned = rotation.TransformDirection(pair[0]);
        EXPECT_NEAR(turned.x, pair[1].x, 1e-4f);
        EXPECT_NEAR(turned.y, pair[1].y, 1e-4f);
        EXPECT_NEAR(turned.z, pair[1].z, 1e-4f);
        // Turning one vector correctly doesn't rule out a matrix that stretches another direction,
        // so the length of each row is checked too.
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(rotation.m_rows[row].Length3(), 1.0f, 1e-4f) << "a proper rotation";
    }
}
