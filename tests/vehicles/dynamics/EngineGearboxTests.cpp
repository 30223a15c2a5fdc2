/*
 * Drives an EngineGearbox through its updates and checks gear, engine speed, smoothed throttle and
 * shift state after them. Most tests share one hand-made spec with round numbers, so the limits
 * can be worked out: up-shift at 5700, down-shift at 4200, and at 5100 with full throttle. State
 * builds up from update to update, so a test first brings the box into the gear it needs and
 * asserts that before the step under test. The later tests feed zero, non-finite and out-of-range
 * values and check that results stay finite and in range.
 */
#include "vehicles/dynamics/EngineGearbox.h"

#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr float kGearboxIdle = 1000.0f;
constexpr float kGearboxMaximum = 6000.0f;
constexpr float kGearboxReverseScale = 5.0f;
constexpr float kGearboxForwardScale = 10.0f;

/// A small automatic box: idle 1000, maximum 6000, ratios 0.3 (reverse), 0.3, 0.6, 0.9 ...
EngineGearboxSpec MakeGearboxSpec(int32_t gears)
{
    // Gear 0 is reverse and gear 1 the first forward gear, so a count of 3 means reverse and two
    // forward gears. The ratios are filled in for all slots whatever the count.
    EngineGearboxSpec spec;
    spec.m_idleSpeed = kGearboxIdle;
    spec.m_maximumSpeed = kGearboxMaximum;
    spec.m_riseAddend = 400.0f;
    spec.m_riseFactor = 0.04f;
    spec.m_fallAddend = 200.0f;
    spec.m_fallFactor = 0.04f;
    spec.m_gearCount = gears;
    const float ratios[EngineGearboxSpec::kRatioCount] = {0.3f, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f};
    for (int32_t i = 0; i < EngineGearboxSpec::kRatioCount; ++i)
        spec.m_ratios[i] = ratios[i];
    spec.m_automatic = 1;
    spec.m_downShiftFraction = 0.7f;
    spec.m_upShiftFraction = 0.95f;
    spec.m_fullThrottleDownShiftFraction = 0.85f;
    spec.m_downShiftBlend = 0.3f;
    return spec;
}

EngineGearbox MakeGearbox(int32_t gears = 7)
{
    EngineGearbox box;
    box.Initialise(MakeGearboxSpec(gears), 0.0f, kGearboxReverseScale, kGearboxForwardScale);
    return box;
}

/// Runs updates with the ignition on until the box is in `gear` and not shifting; false when it
/// never gets there.
bool DriveGearboxTo(EngineGearbox& box, int32_t gear, float wheelSpeed, float throttle)
{
    // The state is tested before each update, so a box already in the gear is left untouched and
    // one that only passes through it is caught there. The limit of 400 turns a box that sticks
    // into a failed assertion.
    for (int32_t i = 0; i < 400; ++i)
    {
        if (box.GetGear() == gear && !box.IsShifting())
            return true;
        box.Update(wheelSpeed, throttle, false, false, true);
    }
    return box.GetGear() == gear && !box.IsShifting();
}

/// The wheel speed at which gear g turns the engine at `speed`.
float GearboxWheelSpeedFor(int32_t gear, float speed)
{
    // Inverts engine speed = idle + (maximum - idle) x wheel speed / a, where a = ratio / 0.95 x
    // scale. First gear has a = 0.3 / 0.95 x 10 = 3.158, so 4600 needs 3600 / 5000 x 3.158 = 2.27.
    // Valid for forward gears only, as it uses the forward scale.
    const float a = MakeGearboxSpec(7).m_ratios[gear] / 0.95f * kGearboxForwardScale;
    return (speed - kGearboxIdle) / (kGearboxMaximum - kGearboxIdle) * a;
}
} // namespace

TEST(EngineGearbox, StartsAtIdleInFirstGear)
{
    EngineGearbox box;
    EXPECT_FALSE(box.IsInitialised());
    box = MakeGearbox();
    EXPECT_TRUE(box.IsInitialised());
    EXPECT_EQ(box.GetGear(), 1);
    EXPECT_EQ(box.GetEngineSpeed(), kGearboxIdle);
    EXPECT_EQ(box.GetDriveFactor(), 1.0f);
}

TEST(EngineGearbox, IgnitionOffWindsTheEngineToZeroAndClearsShifting)
{
    EngineGearbox box = MakeGearbox();
    // Rev up until the box shifts.
    for (int32_t i = 0; i < 200 && !box.IsShifting(); ++i)
        box.Update(30.0f, 1.0f, false, false, true);
    ASSERT_TRUE(box.IsShifting());
    EXPECT_FLOAT_EQ(box.GetDriveFactor(), 0.7f);

    // The shift under way finishes first; from then on the engine only winds down.
    box.Update(30.0f, 1.0f, true, false, false);
    EXPECT_FALSE(box.IsShifting());
    float previous = box.GetEngineSpeed();
    // Each update must lower the speed strictly. The loop ends at exactly 0, where no further drop
    // is possible.
    for (int32_t i = 0; i < 200 && box.GetEngineSpeed() > 0.0f; ++i)
    {
        box.Update(30.0f, 1.0f, true, false, false);
        EXPECT_LT(box.GetEngineSpeed(), previous);
        previous = box.GetEngineSpeed();
    }
    EXPECT_EQ(box.GetEngineSpeed(), 0.0f);
    EXPECT_FALSE(box.IsShifting());
    EXPECT_FALSE(box.IsFreeRevving()) << "without ignition the engine cannot rev freely";
}

TEST(EngineGearbox, NegativeThrottleInFirstGearWaitsForTheWheelsToRollBack)
{
    EngineGearbox box = MakeGearbox();
    // With the wheels at rest the negative throttle only raises the reverse request: the throttle
    // is cut to 0 and the gear stays.
    box.Update(0.0f, -0.5f, false, false, true);
    EXPECT_EQ(box.GetThrottle(), 0.0f);
    EXPECT_TRUE(box.IsReverseRequested());
    EXPECT_EQ(box.GetGear(), 1);

    // Now the wheels roll back, so the stored condition for reverse is met and the gear changes in
    // this update.
    box.Update(-1.0f, -0.5f, false, false, true);
    EXPECT_EQ(box.GetGear(), EngineGearbox::kReverseGear);

    box.Update(-1.0f, -0.5f, false, false, true);
    EXPECT_EQ(box.GetGear(), EngineGearbox::kReverseGear);
    EXPECT_EQ(box.GetThrottle(), 0.5f) << "reverse keeps the throttle, made positive";

    // Rolling forward without the reverse request goes back to first gear.
    for (int32_t i = 0; i < 50 && box.GetGear() == 0; ++i)
        box.Update(1.0f, 0.5f, false, false, true);
    EXPECT_EQ(box.GetGear(), 1);
}

TEST(EngineGearbox, NoUpShiftInTheTopGear)
{
    // Three gears are reverse, first and second, which makes gear 2 the top one.
    EngineGearbox box = MakeGearbox(3);
    ASSERT_TRUE(DriveGearboxTo(box, 2, 100.0f, 1.0f));
    for (int32_t i = 0; i < 100; ++i)
    {
        box.Update(100.0f, 1.0f, false, false, true);
        ASSERT_EQ(box.GetGear(), 2);
    }
    // Wheel speed 100 would turn the engine far beyond its range, so it is held at the maximum.
    // That is above the up-shift limit of 5700, and still no shift follows.
    EXPECT_EQ(box.GetEngineSpeed(), kGearboxMaximum);
    EXPECT_GT(box.GetEngineSpeed(), 0.95f * kGearboxMaximum);
}

TEST(EngineGearbox, WhileShiftingTheSmoothedThrottleMovesFortyPercentIgnoringThePedal)
{
    // Falling toward the next gear's speed after an up-shift: toward 0 with the pedal held down.
    EngineGearbox box = MakeGearbox();
    // 6100 is beyond the maximum, so the box shifts up. In second gear, with twice the ratio, the
    // same wheel speed gives 1000 + 5000 x 0.51 = 3550, so the engine has to fall.
    const float x = GearboxWheelSpeedFor(1, 6100.0f);
    for (int32_t i = 0; i < 200 && !box.IsShifting(); ++i)
        box.Update(x, 1.0f, false, false, true);
    ASSERT_TRUE(box.IsShifting());
    ASSERT_EQ(box.GetGear(), 2);
    ASSERT_LT(box.GetTargetSpeed(), box.GetEngineSpeed());
    const float before = box.GetSmoothedThrottle();
    ASSERT_GT(before, 0.5f);
    box.Update(x, 1.0f, false, false, true);
    // Forty percent of the way to 0 leaves 60 %, although the pedal is at 1.
    EXPECT_FLOAT_EQ(box.GetSmoothedThrottle(), before * 0.6f);

    // Rising into reverse: toward 1 with the pedal released.
    EngineGearbox reverse = MakeGearbox();
    reverse.Update(-2.0f, -1.0f, false, false, true);
    ASSERT_EQ(reverse.GetGear(), 0);
    ASSERT_TRUE(reverse.IsShifting());
    ASSERT_GT(reverse.GetTargetSpeed(), reverse.GetEngineSpeed());
    const float rising = reverse.GetSmoothedThrottle();
    // The released pedal would pull the value down; it rises because the engine speed has to rise
    // to its target.
    reverse.Update(-2.0f, 0.0f, false, false, true);
    EXPECT_FLOAT_EQ(reverse.GetSmoothedThrottle(), rising + (1.0f - rising) * 0.4f);

    // Not shifting the throttle is followed by 80 %.
    EngineGearbox steady = MakeGearbox();
    steady.Update(0.0f, 0.5f, false, false, true);
    // From 0 toward 0.5 by 80 %: 0.4.
    EXPECT_FLOAT_EQ(steady.GetSmoothedThrottle(), 0.4f);
}

TEST(EngineGearbox, OnlyAThrottleOfExactlyOneTakesTheFullThrottleDownShift)
{
    // In second gear at a wheel speed where first gear would turn the engine at 4600: above the
    // down-shift limit (0.7 x 6000 = 4200) and below the full-throttle one (0.85 x 6000 = 5100).
    EngineGearbox box = MakeGearbox(3);
    ASSERT_TRUE(DriveGearboxTo(box, 2, 100.0f, 0.5f));
    const float x = GearboxWheelSpeedFor(1, 4600.0f);
    // Enough updates to settle. Second gear now runs at 1000 + 5000 x 0.36 = 2800, but the
    // down-shift is judged by the speed first gear would give, 4600.
    for (int32_t i = 0; i < 200; ++i)
        box.Update(x, 0.5f, false, false, true);
    ASSERT_EQ(box.GetGear(), 2);
    ASSERT_FALSE(box.IsShifting());
    ASSERT_LT(box.GetShiftProgress(), EngineGearbox::kShiftProgressLimit);

    // Both branches start from copies of the same settled box, so the throttle is the only
    // difference.
    EngineGearbox almost = box;
    almost.Update(x, 0.999f, false, false, true);
    EXPECT_EQ(almost.GetGear(), 2);

    EngineGearbox full = box;
    full.Update(x, 1.0f, false, false, true);
    EXPECT_EQ(full.GetGear(), 1);
    EXPECT_TRUE(full.IsShifting());
    // An automatic down-shift aims between the gear's speed and the maximum.
    EXPECT_FLOAT_EQ(full.GetTargetSpeed(), 0.7f * 4600.0f + 0.3f * kGearboxMaximum);
}

TEST(EngineGearbox, LockedWheelsSettleAtIdleInAnyGear)
{
    for (int32_t gear : {1, 2, 3})
    {
        EngineGearbox box = MakeGearbox(4);
        // 5000 is below the up-shift limit in the wanted gear, while each lower gear would run
        // past it, so the box climbs to this gear and stays.
        ASSERT_TRUE(DriveGearboxTo(box, gear, GearboxWheelSpeedFor(gear, 5000.0f), 1.0f)) << "gear " << gear;
        for (int32_t i = 0; i < 300; ++i)
            box.Update(40.0f, 1.0f, true, true, true);
        EXPECT_EQ(box.GetEngineSpeed(), kGearboxIdle) << "gear " << gear;
        EXPECT_EQ(box.GetWheelSpeed(), 0.0f);
        EXPECT_FALSE(box.IsFreeRevving()) << "locked wheels do not rev freely";
    }
}

TEST(EngineGearbox, ResetKeepsTheSmoothedThrottle)
{
    EngineGearbox box = MakeGearbox();
    // The helper stops as soon as third gear is reached, leaving a throttle history that Reset
    // must not clear.
    ASSERT_TRUE(DriveGearboxTo(box, 3, 40.0f, 1.0f));
    const float smoothed = box.GetSmoothedThrottle();
    EXPECT_FALSE(box.Reset());
    EXPECT_EQ(box.GetGear(), 1);
    EXPECT_EQ(box.GetEngineSpeed(), kGearboxIdle);
    EXPECT_FALSE(box.IsShifting());
    EXPECT_EQ(box.GetSmoothedThrottle(), smoothed);
}

TEST(EngineGearbox, FreeRevFollowsThePedal)
{
    EngineGearbox box = MakeGearbox();
    for (int32_t i = 0; i < 100; ++i)
        box.Update(0.0f, 0.5f, true, false, true);
    // Half throttle aims at the middle of the range, 1000 + 5000 x 0.5 = 3500. That is below the
    // up-shift limit, so first gear stays.
    EXPECT_FLOAT_EQ(box.GetEngineSpeed(), kGearboxIdle + (kGearboxMaximum - kGearboxIdle) * 0.5f);
    EXPECT_EQ(box.GetGear(), 1);
}

// --- Zero and out-of-range handling values ---------------------------------------------------

struct GearCountCase
{
    std::string m_name;
    float m_value;
    int32_t m_expected;
};

class EngineGearboxGearCount : public testing::TestWithParam<GearCountCase>
{
};

TEST_P(EngineGearboxGearCount, IsKeptWithinTwoToSeven)
{
    // A copy of the preset, so the change doesn't reach other tests.
    HandlingBlock handling = VehicleDefinition::GetClassPreset(1);
    handling.SetFloat(282, GetParam().m_value);
    const EngineGearboxSpec spec = EngineGearboxSpec::FromHandling(handling);
    EXPECT_EQ(spec.m_gearCount, GetParam().m_expected);

    // A box given the raw count keeps it within its seven ratios as well.
    EngineGearboxSpec raw = MakeGearboxSpec(7);
    // Converting a value that is not finite to an integer is undefined, so 99 stands in and tests
    // the upper limit. The cast drops the fraction: 1.5 becomes 1 and must be raised to 2.
    raw.m_gearCount = int32_t(std::isfinite(GetParam().m_value) ? GetParam().m_value : 99.0f);
    EngineGearbox box;
    box.Initialise(raw, 0.0f, kGearboxReverseScale, kGearboxForwardScale);
    EXPECT_GE(box.GetSpec().m_gearCount, 2);
    EXPECT_LE(box.GetSpec().m_gearCount, 7);
    for (int32_t i = 0; i < 300; ++i)
        box.Update(1000.0f, 1.0f, false, false, true);
    // Gears count from 0, so the highest one is the count minus 1, even after 300 updates at a
    // wheel speed that demands each up-shift.
    EXPECT_LT(box.GetGear(), box.GetSpec().m_gearCount);
}

INSTANTIATE_TEST_SUITE_P(
    Values, EngineGearboxGearCount,
    testing::Values(GearCountCase{"Zero", 0.0f, 2}, GearCountCase{"Negative", -3.0f, 2},
                    GearCountCase{"OneAndAHalf", 1.5f, 2}, GearCountCase{"FourPointNine", 4.9f, 4},
                    GearCountCase{"Seven", 7.0f, 7}, GearCountCase{"Twelve", 12.0f, 7},
                    GearCountCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 2}),
    [](const auto& entry) { return entry.param.m_name; });

TEST(EngineGearbox, ZeroRatioOrScaleGivesIdleNotInfinity)
{
    EngineGearboxSpec spec = MakeGearboxSpec(7);
    spec.m_ratios[2] = 0.0f;
    EngineGearbox box;
    // Ratio times scale is the divisor of the engine speed. Each factor is made 0 on its own:
    // first the scale, then, with the scale restored, the ratio of gear 2.
    box.Initialise(spec, 0.0f, kGearboxReverseScale, 0.0f);
    EXPECT_EQ(box.SpeedForGear(1, 20.0f), kGearboxIdle) << "forward scale 0";
    box.SetForwardScale(kGearboxForwardScale);
    EXPECT_EQ(box.SpeedForGear(2, 20.0f), kGearboxIdle) << "ratio 0";
    EXPECT_GT(box.SpeedForGear(1, 20.0f), kGearboxIdle);
    // At wheel speed 20 first gear is past its up-shift limit, which pushes the box toward the
    // gear whose ratio is 0.
    for (int32_t i = 0; i < 200; ++i)
    {
        box.Update(20.0f, 1.0f, false, false, true);
        ASSERT_TRUE(std::isfinite(box.GetEngineSpeed()));
        ASSERT_TRUE(std::isfinite(box.GetShiftProgress()));
    }
}

TEST(EngineGearbox, CarScalesStayFiniteWithZeroDragOrThrust)
{
    HandlingBlock handling = VehicleDefinition::GetClassPreset(1);
    const float topSpeed = handling.GetFloat(160) * 0.44701925f;
    // Value 13 is zeroed first and value 18 after it. In both cases the forward scale falls back
    // to the top speed.
    handling.SetFloat(13, 0.0f);
    EXPECT_FLOAT_EQ(CarGearboxScales::Unlimited(handling), topSpeed);
    EXPECT_FLOAT_EQ(CarGearboxScales::Forward(handling), topSpeed);
    handling.SetFloat(18, 0.0f);
    EXPECT_FLOAT_EQ(CarGearboxScales::Forward(handling), topSpeed);
    handling.SetFloat(13, 2.0f);
    handling.SetFloat(18, 1.0f);
    EXPECT_FLOAT_EQ(CarGearboxScales::Unlimited(handling), 1.0f);
    // The forward scale is the unlimited one capped by the top speed; with these values the
    // unlimited scale is exactly 1.
    EXPECT_FLOAT_EQ(CarGearboxScales::Forward(handling), std::min(topSpeed, 1.0f));
    EXPECT_FLOAT_EQ(CarGearboxScales::Reverse(handling), handling.GetFloat(187) * 0.44444448f);
}

TEST(EngineGearbox, AnEngineWithoutARangeHasNoShiftProgress)
{
    EngineGearboxSpec spec = MakeGearboxSpec(7);
    // Idle equal to maximum leaves a range of 0, which would be a divisor; the progress is then 0.
    spec.m_maximumSpeed = spec.m_idleSpeed;
    EngineGearbox box;
    box.Initialise(spec, 0.0f, kGearboxReverseScale, kGearboxForwardScale);
    EXPECT_EQ(box.GetShiftProgress(), 0.0f);
    for (int32_t i = 0; i < 100; ++i)
    {
        box.Update(15.0f, 1.0f, false, false, true);
        ASSERT_TRUE(std::isfinite(box.GetEngineSpeed()));
        ASSERT_TRUE(std::isfinite(box.GetShiftProgress()));
    }
}

TEST(EngineGearbox, ACarsSpecComesFromItsHandlingValues)
{
    const HandlingBlock& handling = VehicleDefinition::GetClassPreset(1);
    const EngineGearboxSpec spec = EngineGearboxSpec::FromHandling(handling);
    EXPECT_EQ(spec.m_idleSpeed, handling.GetFloat(40));
    EXPECT_EQ(spec.m_maximumSpeed, handling.GetFloat(42));
    // Speeds, ratios and fractions are copied as they are and compared exactly. The rise and fall
    // values are multiplied by 0.04, so they are compared with a rounding tolerance.
    EXPECT_FLOAT_EQ(spec.m_riseAddend, handling.GetFloat(44) * 0.04f);
    EXPECT_FLOAT_EQ(spec.m_fallFactor, handling.GetFloat(47) * 0.04f);
    EXPECT_EQ(spec.m_ratios[0], handling.GetFloat(275));
    EXPECT_EQ(spec.m_ratios[6], handling.GetFloat(281));
    EXPECT_EQ(spec.m_downShiftFraction, handling.GetFloat(184));
    EXPECT_EQ(spec.m_fullThrottleDownShiftFraction, handling.GetFloat(185));
    EXPECT_EQ(spec.m_downShiftBlend, handling.GetFloat(186));
    EXPECT_EQ(spec.m_automatic, 1);
    EXPECT_EQ(spec.m_fullCutWhileShifting, 0);
    EXPECT_EQ(spec.m_upShiftFraction, 0.95f);
}
