// The turn limiter: the turn held within its limit, the facing of a heading and turn, the first
// step and the interpolation between steps at the game clock.
#include "characters/TurnLimiter.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct TurnCase
{
    float m_limit;
    float m_fraction;
    float m_angle;
};

class TurnClampTest : public ::testing::TestWithParam<TurnCase>
{
};

void ExpectFacing(const Vector4& actual, const Vector4& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

/// The limiter with the game clock in its slot.
class TurnClockTest : public ::testing::Test
{
protected:
    void SetUp() override { ServiceTable[EService_GameClock] = &m_clock; }
    void TearDown() override { ServiceTable[EService_GameClock] = nullptr; }
    GameClock m_clock{0.0f, 0};
};
} // namespace

TEST_P(TurnClampTest, TheTurnIsTheFractionOfTheLimitHeldWithinIt)
{
    TurnLimiter limiter;
    limiter.Initialise(GetParam().m_limit);
    limiter.SetTurn(GetParam().m_fraction);
    EXPECT_NEAR(limiter.GetTurnAngle(), GetParam().m_angle, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Character, TurnClampTest,
                         ::testing::Values(TurnCase{1.15f, 2.0f, 1.15f}, TurnCase{1.15f, -0.5f, -0.575f},
                                           TurnCase{1.15f, -3.0f, -1.15f}, TurnCase{-0.4014257f, 1.0f, 0.4014257f},
                                           TurnCase{-0.4014257f, -5.0f, -0.4014257f}));

TEST(TurnLimiter, ANegativeLimitIsStoredPositiveAndResetsTheFacing)
{
    TurnLimiter limiter;
    EXPECT_FLOAT_EQ(limiter.GetTurnLimit(), 1.15f);
    limiter.SetTurn(1.0f);
    limiter.StepTurn(1.0f);
    limiter.Initialise(-0.4014257f);
    EXPECT_FLOAT_EQ(limiter.GetTurnLimit(), 0.4014257f);
    EXPECT_EQ(limiter.GetTurnAngle(), 0.0f);
    ExpectFacing(limiter.GetFacing(), {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f);
    ExpectFacing(limiter.GetPreviousFacing(), {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f);
}

TEST(TurnLimiter, HeadingAndTurnGiveTheTiltedFacing)
{
    TurnLimiter limiter;
    limiter.SetTurn(1.0f);
    limiter.StepTurn(0.0f);
    ExpectFacing(limiter.GetFacing(), {0.0f, -0.9128f, 0.4085f, 0.0f}, 1e-4f);
    EXPECT_FLOAT_EQ(limiter.GetPreviousTurnAngle(), 1.15f);
    limiter.SetTurn(0.0f);
    limiter.StepTurn(1.5707964f);
    ExpectFacing(limiter.GetFacing(), {1.0f, 0.0f, 0.0f, 0.0f}, 1e-4f);
    ExpectFacing(limiter.BlendFacing(0.5f), {0.5f, 0.0f, 0.5f, 0.0f}, 1e-4f);
}

TEST_F(TurnClockTest, TheFirstStepDoesNotSwingFromTheDefault)
{
    TurnLimiter limiter;
    m_clock.m_worldTickCount = 40;
    limiter.Step(1.5707964f);
    ExpectFacing(limiter.GetPreviousFacing(), limiter.GetFacing(), 0.0f);
    ExpectFacing(limiter.GetFacingInterpolated(), {1.0f, 0.0f, 0.0f, 0.0f}, 1e-4f);
    EXPECT_NEAR(limiter.GetLastStepTime(), 40 * 0.008333334f, 1e-6f);
}

TEST_F(TurnClockTest, InterpolationRunsFromThePreviousToTheCurrentFacingOverAStep)
{
    // A previous facing of exactly +z counts as the default, so the first heading is off zero.
    TurnLimiter limiter;
    limiter.Step(-0.5f);
    m_clock.m_worldTickCount = 4;
    limiter.Step(0.5f);
    // Right after the step: the previous facing.
    ExpectFacing(limiter.GetFacingInterpolated(), {std::sin(-0.5f), 0.0f, std::cos(-0.5f), 0.0f}, 1e-4f);
    // Half a step on (two world ticks): half way round.
    m_clock.m_worldTickCount = 6;
    ExpectFacing(limiter.GetFacingInterpolated(), {0.0f, 0.0f, 1.0f, 0.0f}, 2e-3f);
    // A full step on: the current facing.
    m_clock.m_worldTickCount = 8;
    ExpectFacing(limiter.GetFacingInterpolated(), {std::sin(0.5f), 0.0f, std::cos(0.5f), 0.0f}, 1e-4f);
    ExpectFacing(limiter.GetFacingAt(0.99999f), limiter.GetFacing(), 1e-3f);
    ExpectFacing(limiter.GetFacingAt(0.000005f), limiter.GetPreviousFacing(), 1e-5f);
}
