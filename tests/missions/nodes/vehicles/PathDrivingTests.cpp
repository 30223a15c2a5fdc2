// The path drive's controls: the three ways of stopping at the path's end, the steering toward the
// point ahead, the end of the drive, and a path without length.
#include "missions/nodes/vehicles/PathDriving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float kSpeed = 20.0f;
constexpr float kFull = kSpeed * PathDriver::kThrottlePerSpeed;
constexpr float kPulse = -PathDriver::kThrottlePerSpeed;
constexpr float kPathLength = 400.0f;

struct PedalCase
{
    const char* m_name;
    uint32_t m_flags;
    float m_speed;
    float m_left;
    float m_throttle;
    bool m_brake;
};

class PathPedalTest : public ::testing::TestWithParam<PedalCase>
{
};

TEST_P(PathPedalTest, TheStopTheFlagsSelectGivesThrottleAndBrake)
{
    const PedalCase& row = GetParam();
    PathDriver driver(kSpeed, row.m_flags);
    PathDrivingState state;
    state.m_pathLength = kPathLength;
    state.m_u = 1.0f - row.m_left / kPathLength;
    state.m_speed = row.m_speed;
    const PathDrivingControls controls = driver.Step(state);
    EXPECT_NEAR(controls.m_throttle, row.m_throttle, 1e-6f);
    EXPECT_EQ(controls.m_brake, row.m_brake);
}

constexpr uint32_t kBit16 = PathDriver::kPulsedStopFlag;
constexpr uint32_t kBit17 = PathDriver::kBrakingDistanceStopFlag;
constexpr uint32_t kBit21 = PathDriver::kTimedStopFlag;

INSTANTIATE_TEST_SUITE_P(
    Stops, PathPedalTest,
    ::testing::Values(
        // Within the braking distance: 30 x 2.1 - 15 = 48 m at 30 m/s, at least 5 m. At 30 m/s the
        // drive is far above its wanted speed: the throttle holds it back.
        PedalCase{"Distance30At49", kBit17, 30.0f, 49.0f, -1.0f, false},
        PedalCase{"Distance30At47", kBit17, 30.0f, 47.0f, 0.0f, true},
        PedalCase{"Distance5At6", kBit17, 5.0f, 6.0f, kFull, false},
        PedalCase{"Distance5At4", kBit17, 5.0f, 4.0f, 0.0f, true},
        // By time: standing, t is 9999.9 and the throttle full; then the time to the end decides.
        PedalCase{"TimeStanding", kBit21, 0.0f, 100.0f, kFull, false},
        PedalCase{"TimeAboveTwoSeconds", kBit21, 10.0f, 25.0f, kFull, false},
        PedalCase{"TimeOneAndAHalf", kBit21, 10.0f, 15.0f, -0.4f / 1.5f, false},
        PedalCase{"TimeUnderOneSecond", kBit21, 10.0f, 8.0f, 0.0f, true},
        PedalCase{"TimeSlowFar", kBit21, 0.4f, 0.7f, 0.0f, true},
        // Pulsed: far away full throttle; near, the pulse over the speed from 2 m/s in periods of
        // 18.4 m/s, on for the first 14.4; under 7 m the brake as well; too fast for the room, brake.
        PedalCase{"PulseFar", kBit16, 10.0f, 100.0f, kFull, false},
        PedalCase{"PulseOnAt10", kBit16, 10.0f, 15.0f, kPulse, false},
        PedalCase{"PulseOffAt18", kBit16, 18.0f, 20.0f, 0.0f, false},
        PedalCase{"PulseOnAgainAt21", kBit16, 21.0f, 30.0f, kPulse, false},
        PedalCase{"PulseNoneBelowTwo", kBit16, 1.5f, 2.0f, 0.0f, true},
        PedalCase{"PulseNearWithBrake", kBit16, 6.0f, 6.0f, kPulse, true},
        PedalCase{"PulseNoRoom", kBit16, 20.0f, 15.0f, 0.0f, true},
        // No stop: the wanted speed's throttle up to a tenth above it (22 m/s), 0.2 less per metre
        // per second beyond, down to full reverse drive.
        PedalCase{"NoneStanding", 0u, 0.0f, 2.0f, kFull, false},
        PedalCase{"NoneATenthAbove", 0u, 22.0f, 2.0f, kFull, false},
        PedalCase{"NoneTwoAboveThat", 0u, 24.0f, 200.0f, kFull - 0.4f, false},
        PedalCase{"NoneFarTooFast", 0u, 30.0f, 2.0f, -1.0f, false}),
    [](const ::testing::TestParamInfo<PedalCase>& row) { return std::string(row.param.m_name); });

TEST(PathSteering, TheSteeringIsTheSquaredHeadingErrorScaledAndClamped)
{
    for (const float d : {-0.5f, 0.1f, 0.5f, 0.0f})
    {
        const float expected = std::clamp(d * std::fabs(d) * 12.0f * 0.63661975f, -1.0f, 1.0f);
        EXPECT_NEAR(PathDriver::Steering(d), expected, 1e-6f) << d;
    }
    EXPECT_EQ(PathDriver::Steering(-0.5f), -1.0f);
    EXPECT_NEAR(PathDriver::Steering(0.1f), 0.0763944f, 1e-6f);
    EXPECT_EQ(PathDriver::Steering(0.5f), 1.0f);
}

TEST(PathStop, TheStopWithinTheBrakingDistanceKeepsBrakingOnceItHasBegun)
{
    PathDriver driver(kSpeed, kBit17);
    PathDrivingState state{1.0f - 40.0f / kPathLength, kPathLength, 30.0f, 0.0f};
    EXPECT_TRUE(driver.Step(state).m_brake);
    // Slower, the distance would allow throttle again: it keeps braking.
    state.m_speed = 2.0f;
    state.m_u = 1.0f - 30.0f / kPathLength;
    const PathDrivingControls controls = driver.Step(state);
    EXPECT_TRUE(controls.m_brake);
    EXPECT_EQ(controls.m_throttle, 0.0f);
    EXPECT_FALSE(controls.m_finished);
    state.m_speed = 0.5f;
    EXPECT_TRUE(driver.Step(state).m_finished) << "braking and slower than 1 m/s";
}

TEST(PathStop, AtTheEndAStoppingDriveBrakesAndEndsAndAPlainDriveEndsWithItsControlsZeroed)
{
    PathDriver stopping(kSpeed, kBit21);
    const PathDrivingState end{1.0f, kPathLength, 12.0f, 0.3f};
    const PathDrivingControls stopped = stopping.Step(end);
    EXPECT_TRUE(stopped.m_brake);
    EXPECT_TRUE(stopped.m_finished);
    EXPECT_NE(stopped.m_steering, 0.0f);

    PathDriver plain(kSpeed, 0u);
    const PathDrivingControls ended = plain.Step(end);
    EXPECT_TRUE(ended.m_finished);
    EXPECT_EQ(ended.m_throttle, 0.0f);
    EXPECT_EQ(ended.m_steering, 0.0f);
    EXPECT_FALSE(ended.m_brake);
    EXPECT_FALSE(plain.Step(PathDrivingState{0.5f, kPathLength, 0.5f, 0.0f}).m_finished)
        << "slow but not braking: it drives on";
}

TEST(PathStop, APathWithoutLengthZeroesTheControlsAndEndsTheDrive)
{
    for (const uint32_t flags : {0u, kBit16, kBit17, kBit21})
    {
        PathDriver driver(kSpeed, flags);
        const PathDrivingControls controls = driver.Step(PathDrivingState{0.0f, 0.0f, 10.0f, 0.4f});
        EXPECT_TRUE(controls.m_finished) << flags;
        EXPECT_EQ(controls.m_throttle, 0.0f) << flags;
        EXPECT_EQ(controls.m_steering, 0.0f) << flags;
        EXPECT_FALSE(controls.m_brake) << flags;
        EXPECT_TRUE(std::isfinite(controls.m_throttle));
    }
}
} // namespace
