/*
 * Feeds HeightGuard a height, the surfaces below and a velocity, and checks how Apply changes that
 * velocity in place. Between 20 and 32 m a climb is damped more and more, weighted by a blend that
 * the guard carries from call to call. From 100 m a vehicle that may turn back has its horizontal
 * velocity reversed once, until it has been lower again. The table covers single calls; the later
 * tests cover the state kept between calls and the second surface.
 */
#include "vehicles/dynamics/HeightGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct HeightGuardCase
{
    const char* m_name;
    float m_height;
    float m_blend;
    bool m_mayTurnBack;
    Vector4 m_velocity;
    Vector4 m_expected;
    float m_expectedBlend;
};

class HeightGuardTable : public testing::TestWithParam<HeightGuardCase>
{
};

// The time of one Apply call in seconds; the blend moves by a rate times this step.
constexpr float kGuardStep = 1.0f / 120.0f;
} // namespace

TEST_P(HeightGuardTable, SlowsTheRiseOrTurnsBack)
{
    const HeightGuardCase& c = GetParam();
    HeightGuard guard;
    guard.SetBlend(c.m_blend);
    HeightGuard::Heights heights;
    // Ground at 0 makes the given height equal to the clearance.
    heights.m_ground = 0.0f;
    Vector4 velocity = c.m_velocity;
    guard.Apply(c.m_height, heights, c.m_mayTurnBack, velocity);
    EXPECT_FLOAT_EQ(velocity.x, c.m_expected.x);
    EXPECT_FLOAT_EQ(velocity.y, c.m_expected.y);
    EXPECT_FLOAT_EQ(velocity.z, c.m_expected.z);
    EXPECT_FLOAT_EQ(guard.GetBlend(), c.m_expectedBlend);
}

// The blend weighs the damping: with 0.5 a factor of 0.75 becomes 1 - 0.5 x 0.25 = 0.875, and 4
// becomes 3.5. Velocity uses the blend from before the call, as the row without blend shows. It
// grows no further than 1 and is left as it is at 100 m.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeightGuardTable,
    testing::Values(
        // s = 1 - ((26 - 20) / 12)^2 = 0.75: a rise of 4 m/s becomes 3; the blend stays at 1.
        HeightGuardCase{"At26MetresFullBlend", 26.0f, 1.0f, false, {0, 4, 0, 0}, {0, 3, 0, 0}, 1.0f},
        // Without blend nothing changes yet; the blend grows by (2 - 0.75) / 120.
        HeightGuardCase{"At26MetresNoBlend", 26.0f, 0.0f, false, {0, 4, 0, 0}, {0, 4, 0, 0}, 1.25f * kGuardStep},
        HeightGuardCase{"At26MetresHalfBlend", 26.0f, 0.5f, false, {0, 4, 0, 0}, {0, 3.5f, 0, 0},
                        0.5f + 1.25f * kGuardStep},
        // A fall is left alone.
        HeightGuardCase{"FallingAt26Metres", 26.0f, 1.0f, false, {0, -4, 0, 0}, {0, -4, 0, 0}, 1.0f},
        // From 32 m on the rise is stopped.
        HeightGuardCase{"At50Metres", 50.0f, 1.0f, false, {0, 4, 0, 0}, {0, 0, 0, 0}, 1.0f},
        // Below 20 m the blend shrinks.
        HeightGuardCase{"At10Metres", 10.0f, 0.5f, false, {0, 4, 0, 0}, {0, 4, 0, 0}, 0.5f - kGuardStep},
        // At 100 m a player's vehicle turns back; another keeps going.
        HeightGuardCase{"PlayerAt100Metres", 100.0f, 0.5f, true, {1, 2, 3, 0}, {-1, 2, -3, 0}, 0.5f},
        HeightGuardCase{"OtherAt100Metres", 100.0f, 0.5f, false, {1, 2, 3, 0}, {1, 2, 3, 0}, 0.5f}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST(HeightGuard, TurnsBackOnceUntilItComesBelow100Metres)
{
    HeightGuard guard;
    HeightGuard::Heights heights;
    heights.m_ground = 0.0f;
    Vector4 velocity{1.0f, 0.0f, 1.0f, 0.0f};
    // Only the first of these two calls reverses the velocity; a second reversal would restore +1.
    guard.Apply(120.0f, heights, true, velocity);
    guard.Apply(120.0f, heights, true, velocity);
    EXPECT_EQ(velocity.x, -1.0f);
    // Dropping below 100 m arms the guard again, so the next call above it reverses once more,
    // from -1 to 1.
    guard.Apply(99.0f, heights, true, velocity);
    guard.Apply(120.0f, heights, true, velocity);
    EXPECT_EQ(velocity.x, 1.0f);
}

TEST(HeightGuard, ASecondSurfaceAboveTheGroundCountsAndRaisesTheFlag)
{
    HeightGuard guard;
    HeightGuard::Heights heights;
    heights.m_ground = 0.0f;
    heights.m_second = 10.0f;
    guard.SetBlend(1.0f);
    Vector4 velocity{0.0f, 4.0f, 0.0f, 0.0f};
    // 36 m above the second surface: between 20 and 32 m is left.
    guard.Apply(36.0f, heights, false, velocity);
    // Clearance from the second surface is 36 - 10 = 26 m, which gives the factor 0.75 and a rise
    // of 3. Measured from the ground, 36 m would have stopped the rise entirely.
    EXPECT_TRUE(guard.IsAboveGround());
    EXPECT_FLOAT_EQ(velocity.y, 3.0f);
}
