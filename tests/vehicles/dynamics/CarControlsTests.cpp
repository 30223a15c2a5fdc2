// The car's controls and assists: record checks, special drive, brake slide, launch and burnout,
// steering exponent, damage factors, and the answers sounds and the HUD read.
#include "tests/vehicles/dynamics/CarDrivingFixture.h"

#include <limits>
#include <string>

namespace
{
// Drives a car built by the fixture through control records and checks what its getters and status
// report afterwards. Most tests write handling values by number, build the car, then either call
// ApplyControls once to see the immediate result at rest, or call Drive to run whole world steps
// where time or speed matters. Handling values have to be in place before the car is made, while
// body state such as damage, lost wheels and the driver is changed afterwards. The burnout fade
// and the launch curve are called directly on CarControls, without a car.
constexpr float kControlsThrust = 600.0f;
// Stored negative, so the expected reverse demand negates it again before multiplying by the
// negative axis.
constexpr float kControlsReverseThrust = -500.0f;
// Physics levels passed to MakeCar. The tests expect the brake slide and the steering exponent at
// level 1 and not at level 0, and a different squeal formula for each.
constexpr int32_t kControlsOtherLevel = 0;
constexpr int32_t kControlsPlayerLevel = 1;

// The parameter string doubles as the test name, so each one must be unique and hold only
// characters GoogleTest accepts in names.
std::string ControlsCaseName(const testing::TestParamInfo<const char*>& entry)
{
    return entry.param;
}
} // namespace

class CarControlsTest : public CarDrivingFixture
{
protected:
    /// The car with plain thrust values, at a physics level.
    CarDynamics& MakeControlledCar(int32_t level)
    {
        // Written before MakeCar, which initialises the car from this same definition.
        Handling().SetFloat(18, kControlsThrust);
        Handling().SetFloat(19, kControlsReverseThrust);
        return MakeCar(level);
    }
};

class CarControlsNaNTest : public CarControlsTest, public testing::WithParamInterface<const char*>
{
};

// A valid record is applied first to give known demand and steering. The bad record then differs
// from it in drive, steering and handbrake, so applying even part of it would show in one of the
// last three checks.
TEST_P(CarControlsNaNTest, ARecordWithANonFiniteValueIsIgnoredEntirely)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    ASSERT_TRUE(car.ApplyControls(Controls(0.5f, 0.25f)));
    const float demand = car.GetDriveDemand();
    const float steering = car.GetSteeringValue();

    VehicleControlRecord record = Controls(-1.0f, -1.0f);
    record.m_handbrake = 1;
    // Held as std::string so that the comparisons below test the characters and not the pointers.
    const std::string field = GetParam();
    const float bad = field == "InfiniteLean" ? std::numeric_limits<float>::infinity()
                                              : std::numeric_limits<float>::quiet_NaN();
    // The last branch takes any name not listed before it, so a new field needs its own branch or
    // it will test m_lean with NaN.
    if (field == "NaNDrive")
        record.m_drive = bad;
    else if (field == "NaNSteer")
        record.m_steer = bad;
    else if (field == "NaNSecondThrottle")
        record.m_burnOut = bad;
    else if (field == "NaNHorn")
        record.m_horn = bad;
    else
        record.m_lean = bad;
    EXPECT_FALSE(car.ApplyControls(record));
    EXPECT_EQ(car.GetDriveDemand(), demand);
    EXPECT_EQ(car.GetSteeringValue(), steering);
    EXPECT_FALSE(car.IsHandbrakeOn());
}

INSTANTIATE_TEST_SUITE_P(Fields, CarControlsNaNTest,
                         testing::Values("NaNDrive", "NaNSteer", "NaNSecondThrottle", "NaNHorn", "InfiniteLean"),
                         ControlsCaseName);

TEST_F(CarControlsTest, ThrustAndReverseThrustMakeTheDriveDemand)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    ASSERT_TRUE(car.ApplyControls(Controls(0.5f)));
    // Half throttle gives 0.5 x 600 = 300.
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), 0.5f * kControlsThrust);
    EXPECT_EQ(car.GetThrottleSign(), 1.0f);
    ASSERT_TRUE(car.ApplyControls(Controls(-0.5f)));
    // -(-500) x -0.5 = -250, so the demand keeps the sign of the axis.
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), -kControlsReverseThrust * -0.5f) << "-value 19 x the throttle";
    EXPECT_EQ(car.GetThrottleSign(), -1.0f);
    EXPECT_FLOAT_EQ(car.GetBrakeInput(), -0.5f);
    EXPECT_TRUE(car.IsBraking());
    ASSERT_TRUE(car.ApplyControls(Controls(0.0f)));
    EXPECT_EQ(car.GetThrottleSign(), 0.0f);

    VehicleControlRecord brake = Controls(0.0f);
    brake.m_action = 1;
    ASSERT_TRUE(car.ApplyControls(brake));
    EXPECT_EQ(car.GetBrakeInput(), -1.0f) << "the brake byte brakes with the axis released";
}

TEST_F(CarControlsTest, AZeroThrustNeverDividesTheReverseThrust)
{
    // MakeControlledCar would put 600 back into value 18, hence the direct MakeCar below. Only
    // finiteness is checked, not a particular demand.
    Handling().SetFloat(18, 0.0f);
    CarDynamics& car = MakeCar(kControlsOtherLevel);
    ASSERT_TRUE(car.ApplyControls(Controls(-1.0f)));
    EXPECT_TRUE(std::isfinite(car.GetDriveDemand()));
}

TEST_F(CarControlsTest, ASpecialDriveDrivesOnItsSecondThrottleWhenTheAxisIsZero)
{
    // This switch alone makes the drive special here; the vehicle class stays that of the demo
    // row.
    Handling().SetWord(202, 1);
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    VehicleControlRecord record = Controls(0.0f);
    record.m_burnOut = 0.5f;
    ASSERT_TRUE(car.ApplyControls(record));
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), 0.5f * kControlsThrust);
    EXPECT_EQ(car.GetBurnoutRequest(), 0.0f) << "no burnout on a special drive";

    // m_burnOut is still 0.5, so 150 shows that the axis replaces the second throttle: the
    // throttle alone would give 300 and a sum 450.
    record.m_drive = 0.25f;
    ASSERT_TRUE(car.ApplyControls(record));
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), 0.25f * kControlsThrust) << "the axis wins when it is set";
}

TEST_F(CarControlsTest, ASpecialDriveClassAlsoDrivesOnItsSecondThrottle)
{
    // A changed copy of the demo row replaces the one set by the fixture's constructor. It must be
    // set before the first Handling() call, because Definition() initialises once and keeps the
    // pointer.
    DemoVehicleData::VehicleRow row = DemoVehicleData::kVehicles[0];
    row.m_class = 5;
    m_data.SetRows({row});
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    VehicleControlRecord record = Controls(0.0f);
    record.m_burnOut = 0.75f;
    ASSERT_TRUE(car.ApplyControls(record));
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), 0.75f * kControlsThrust);
}

TEST_F(CarControlsTest, FullBrakeAskForABrakeSlideThatStartsAQuarterSecondLater)
{
    CarDynamics& car = MakeControlledCar(kControlsPlayerLevel);
    // 240 steps of 1/120 s are two seconds of full throttle, enough to be rolling forwards before
    // the brake goes on.
    Drive(Controls(1.0f), 240);
    ASSERT_GT(car.GetForwardSpeed(), 5.0f);
    Drive(Controls(-0.99f), 1);
    EXPECT_FALSE(car.IsBrakeSlideRequested()) << "only full brake asks for the slide";

    // Counts every full-brake step, including the first one outside the loop. The limit of 60 ends
    // the loop if the slide never starts, and the check after it then fails.
    int32_t steps = 0;
    Drive(Controls(-1.0f), 1);
    ++steps;
    EXPECT_TRUE(car.IsBrakeSlideRequested());
    while (!car.IsBrakeSliding() && steps < 60)
    {
        Drive(Controls(-1.0f), 1);
        ++steps;
    }
    EXPECT_TRUE(car.IsBrakeSliding());
    // 30 steps x 1/120 s = 0.25 s; the upper bound leaves one step of slack.
    EXPECT_GE(steps, 30) << "not before a quarter second";
    EXPECT_LE(steps, 31);

    Drive(Controls(0.0f), 1);
    EXPECT_FALSE(car.IsBrakeSlideRequested()) << "released brake, no request";
}

TEST_F(CarControlsTest, OnlyThePlayersCarBrakeSlides)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    Drive(Controls(1.0f), 240);
    // Half a second of full brake, twice the wait the player's car needs, so the slide is not
    // missing merely for lack of time.
    Drive(Controls(-1.0f), 60);
    EXPECT_FALSE(car.IsBrakeSlideRequested());
    EXPECT_FALSE(car.IsBrakeSliding());
}

// Speed, ground and the share of the burnout that should remain, from 1 for all of it to 0 for
// none.
struct BurnoutFadeCase
{
    const char* m_name;
    float m_mph;
    bool m_loose;
    float m_factor;
};

class CarBurnoutFadeTest : public testing::TestWithParam<BurnoutFadeCase>
{
};

TEST_P(CarBurnoutFadeTest, FadesLinearlyBetweenThirtyAndSixtyMilesPerHourAndHalfThatOnLooseGround)
{
    const BurnoutFadeCase& c = GetParam();
    HandlingBlock handling{};
    // Values 245 and 246 are the speeds in miles per hour where the fade starts and ends. At 45
    // the share left is (60 - 45) / 30 = 0.5, so 0.8 becomes 0.4. Loose ground halves both speeds
    // to 15 and 30, which puts the halfway point at 22.5.
    handling.SetFloat(245, 30.0f);
    handling.SetFloat(246, 60.0f);
    const float speed = c.m_mph * CarDynamics::kMph;
    EXPECT_NEAR(CarControls::FadeBurnout(0.8f, speed, handling, c.m_loose), 0.8f * c.m_factor, 1e-5f);
    EXPECT_NEAR(CarControls::FadeBurnout(0.8f, -speed, handling, c.m_loose), 0.8f * c.m_factor, 1e-5f)
        << "rolling backwards fades alike";
}

INSTANTIATE_TEST_SUITE_P(Speeds, CarBurnoutFadeTest,
                         testing::Values(BurnoutFadeCase{"Below", 29.0f, false, 1.0f},
                                         BurnoutFadeCase{"Start", 30.0f, false, 1.0f},
                                         BurnoutFadeCase{"Halfway", 45.0f, false, 0.5f},
                                         BurnoutFadeCase{"End", 60.0f, false, 0.0f},
                                         BurnoutFadeCase{"LooseBelow", 14.0f, true, 1.0f},
                                         BurnoutFadeCase{"LooseHalfway", 22.5f, true, 0.5f},
                                         BurnoutFadeCase{"LooseEnd", 30.0f, true, 0.0f}),
                         [](const testing::TestParamInfo<BurnoutFadeCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

// With equal speeds the fade range has zero width, so there is nothing to divide by. The expected
// result is zero even at standstill, where a normal pair would leave the burnout whole.
TEST(CarBurnoutFadeEdgeTest, EqualFadeSpeedsGiveNoBurnout)
{
    HandlingBlock handling{};
    handling.SetFloat(245, 40.0f);
    handling.SetFloat(246, 40.0f);
    EXPECT_EQ(CarControls::FadeBurnout(1.0f, 0.0f, handling, false), 0.0f);
}

TEST_F(CarControlsTest, ABurnoutAtRestShapesTheThrottle)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    VehicleControlRecord record = Controls(1.0f);
    record.m_burnOut = 0.5f;
    ASSERT_TRUE(car.ApplyControls(record));
    EXPECT_FLOAT_EQ(car.GetBurnoutRequest(), 0.5f);
    // (1 - 0.125) x 0.7 + 0.3 = 0.9125, so a burnout request of 0.5 takes a little off full
    // throttle.
    EXPECT_FLOAT_EQ(car.GetShapedThrottle(), (1.0f - 0.125f) * 0.7f + 0.3f);
}

TEST(CarLaunchCurveTest, ThrottleAndBurnoutOfTheLaunch)
{
    // LaunchCurve returns the throttle and writes the burnout through its last argument. Starting
    // at -1, which no check expects, proves that the first call writes it.
    float burnout = -1.0f;
    EXPECT_FLOAT_EQ(CarControls::LaunchCurve(0.0f, 0.0f, 1.0f, burnout), 1.0f);
    EXPECT_FLOAT_EQ(burnout, 1.0f) << "a standing start at full throttle spins the wheels";
    EXPECT_FLOAT_EQ(CarControls::LaunchCurve(0.0f, 31.29f, 1.0f, burnout), 1.0f);
    EXPECT_NEAR(burnout, 0.0f, 1e-3f) << "none at speed";
    // The curve lifts a throttle of 0.15 to 0.5, yet asks for no burnout.
    EXPECT_FLOAT_EQ(CarControls::LaunchCurve(0.0f, 0.0f, 0.15f, burnout), 0.5f);
    EXPECT_EQ(burnout, 0.0f) << "none at part throttle";
    EXPECT_FLOAT_EQ(CarControls::LaunchCurve(50.0f, 0.0f, 1.0f, burnout), 1.0f);
    EXPECT_EQ(burnout, 0.0f) << "none once the wheels roll fast";
    // A reverse throttle comes back unchanged; the burnout is not checked for this call.
    EXPECT_FLOAT_EQ(CarControls::LaunchCurve(0.0f, 0.0f, -1.0f, burnout), -1.0f);
}

// m_shaped is the expected signed share of full lock after the exponent, and m_level decides
// whether the exponent applies.
struct SteeringCase
{
    const char* m_name;
    float m_exponent;
    float m_axis;
    float m_shaped;
    int32_t m_level;
};

class CarSteeringTest : public CarControlsTest, public testing::WithParamInterface<SteeringCase>
{
};

TEST_P(CarSteeringTest, TheExponentShapesTheMagnitudeAndKeepsTheSign)
{
    const SteeringCase& c = GetParam();
    Handling().SetFloat(274, c.m_exponent);
    Handling().SetFloat(190, 30.0f);
    CarDynamics& car = MakeControlledCar(c.m_level);
    ASSERT_TRUE(car.ApplyControls(Controls(0.0f, c.m_axis)));
    // Value 190 scales the shaped axis. For SquaredLeft, 0.5 squared is 0.25, the sign is put
    // back, and -0.25 x 30 x 11.377778 is about -85.33.
    EXPECT_NEAR(car.GetSteeringValue(), 30.0f * c.m_shaped * 11.377778f, 1e-3f);
    EXPECT_NEAR(car.GetSteerAngle(), car.GetSteeringValue() * CarDynamics::kSteeringToRadians, 1e-6f);
}

// CubedRight pins that only the whole part of the exponent counts: 3.7 gives 0.5 x 0.5 x 0.5 =
// 0.125, where a true power would give about 0.077. NotForOtherCars has exponent 2 at level 0 and
// stays linear.
INSTANTIATE_TEST_SUITE_P(Exponents, CarSteeringTest,
                         testing::Values(SteeringCase{"LinearLeft", 1.0f, -0.5f, -0.5f, 1},
                                         SteeringCase{"SquaredLeft", 2.0f, -0.5f, -0.25f, 1},
                                         SteeringCase{"SquaredRight", 2.0f, 0.5f, 0.25f, 1},
                                         SteeringCase{"CubedRight", 3.7f, 0.5f, 0.125f, 1},
                                         SteeringCase{"SquaredFullLock", 2.0f, -1.0f, -1.0f, 1},
                                         SteeringCase{"NotForOtherCars", 2.0f, -0.5f, -0.5f, 0}),
                         [](const testing::TestParamInfo<SteeringCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(CarControlsTest, TheNoSteerSwitchKeepsTheWheelsStraightButTheRequest)
{
    // With this switch set the applied steering stays zero, while the request still reports the
    // full 30 x 11.377778, about 341.33.
    Handling().SetWord(195, 1);
    Handling().SetFloat(190, 30.0f);
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    ASSERT_TRUE(car.ApplyControls(Controls(0.0f, 1.0f)));
    EXPECT_EQ(car.GetSteeringValue(), 0.0f);
    EXPECT_NEAR(car.GetRequestedSteering(), 30.0f * 11.377778f, 1e-3f);
}

struct DamageCase
{
    const char* m_name;
    float m_damage;
    float m_factor;
};

class CarDamageTest : public CarControlsTest, public testing::WithParamInterface<DamageCase>
{
};

TEST_P(CarDamageTest, DamageFromTheFirstThresholdOnTakesItsFactor)
{
    const DamageCase& c = GetParam();
    // Values 254 to 256 are rising damage thresholds, and 257 to 259 are the drive factors that
    // belong to them in the same order.
    Handling().SetFloat(254, 0.3f);
    Handling().SetFloat(255, 0.6f);
    Handling().SetFloat(256, 0.9f);
    Handling().SetFloat(257, 0.8f);
    Handling().SetFloat(258, 0.5f);
    Handling().SetFloat(259, 0.2f);
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    // Damage lives on the body, so it can be set after the car is made, but it must be there
    // before ApplyControls works out the demand.
    m_body.m_damage = c.m_damage;
    ASSERT_TRUE(car.ApplyControls(Controls(1.0f)));
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), kControlsThrust * c.m_factor);
}

// A threshold is inclusive: 0.3 already gives 600 x 0.8 = 480, while 0.2999 keeps the full 600.
// Past the third threshold the last factor holds, so a damage of 1 still drives at 0.2.
INSTANTIATE_TEST_SUITE_P(Levels, CarDamageTest,
                         testing::Values(DamageCase{"Below", 0.2999f, 1.0f}, DamageCase{"ExactlyFirst", 0.3f, 0.8f},
                                         DamageCase{"Second", 0.6f, 0.5f}, DamageCase{"Third", 0.9f, 0.2f},
                                         DamageCase{"Wrecked", 1.0f, 0.2f}),
                         [](const testing::TestParamInfo<DamageCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(CarControlsTest, BoostStartsItsTimerOnThePressAndRaisesTheDrive)
{
    CarDynamics& car = MakeControlledCar(kControlsPlayerLevel);
    VehicleControlRecord record = Controls(1.0f);
    record.m_boost = 1;
    ASSERT_TRUE(car.ApplyControls(record));
    EXPECT_TRUE(car.IsBoostOn());
    EXPECT_FLOAT_EQ(car.GetBoostTime(), 1.0f);
    // 1.75 x 1.15 = 2.0125, which makes 600 into 1207.5.
    EXPECT_FLOAT_EQ(car.GetDriveDemand(), kControlsThrust * 1.75f * 1.15f) << "at rest: (1 x 1 x 0.75 + 1) x 1.15";
    // Another 0.1 s with the boost still held. A timer below 1 shows that holding it does not
    // start the time again.
    Drive(record, 12);
    EXPECT_LT(car.GetBoostTime(), 1.0f) << "held, the timer runs down";
    EXPECT_GT(car.GetBoostTime(), 0.0f);
}

TEST_F(CarControlsTest, AParkedCarWithALostWheelAndNobodyInsideHoldsItsHandbrake)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    Drive(Controls(0.0f), 30);
    // Empty and at rest with its wheels on, the car leaves the handbrake off, so the lost wheel is
    // what brings it on below.
    EXPECT_FALSE(car.IsHandbrakeOn());
    m_body.m_lost[1] = true;
    Drive(Controls(0.0f), 12);
    EXPECT_TRUE(car.IsHandbrakeOn());

    // The wheel stays lost; only the driver and his throttle are new, and one ApplyControls
    // without a step is enough to release the handbrake.
    IdleCharacter driver;
    m_body.m_driver = &driver;
    ASSERT_TRUE(car.ApplyControls(Controls(0.5f)));
    EXPECT_FALSE(car.IsHandbrakeOn()) << "a driver's controls release it";
}

TEST_F(CarControlsTest, TheEngineRunsAboveAFifthOfItsIdleValueAndTheStatusSaysSo)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    EXPECT_TRUE(car.IsEngineRunning()) << "a started gearbox idles";
    Drive(Controls(1.0f), 120);
    DynamicsStatus status;
    // Filled after the last step, with no step before the comparisons, so the status and the
    // getters describe the same moment.
    car.FillStatus(status);
    EXPECT_EQ(status.m_engineRunning, 1);
    EXPECT_FLOAT_EQ(status.m_engineSpeed, car.GetEngineSpeed());
    EXPECT_FLOAT_EQ(status.m_forwardSpeed, car.GetForwardSpeed());
    EXPECT_EQ(status.m_braking, 0);
    EXPECT_EQ(status.m_reversing, 0);
    // All four wheels carry load, and surface 0 is what the fixture's flat ground reports.
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        EXPECT_GT(status.m_wheelCompressions[slot], 0.0f);
        EXPECT_EQ(status.m_wheelSurfaces[slot], 0);
    }
    // A slot beyond the four wheels reads -1, which keeps it apart from the real surface 0.
    EXPECT_EQ(status.m_wheelSurfaces[5], -1);
    EXPECT_EQ(status.m_scrapeRatio, 0.0f);
}

TEST_F(CarControlsTest, ReversingCountsAfterATenthOfASecondBackwards)
{
    CarDynamics& car = MakeControlledCar(kControlsOtherLevel);
    Drive(Controls(-1.0f), 12);
    int32_t steps = 0;
    // The 240-step limit, two seconds, only stops a hang; steps is not checked itself.
    while (!car.IsReversing() && steps < 240)
    {
        Drive(Controls(-1.0f), 1);
        ++steps;
    }
    EXPECT_TRUE(car.IsReversing());
    EXPECT_LT(car.GetForwardSpeed(), -0.01f);
    EXPECT_GE(car.GetReversingTime(), 0.1f);
    // The same negative axis counts as braking for a car at rest, as the thrust test checks, so
    // the direction of travel decides.
    EXPECT_FALSE(car.IsBraking()) << "rolling backwards on the pedal is not braking";
    DynamicsStatus status;
    car.FillStatus(status);
    EXPECT_EQ(status.m_reversing, 1);
}

TEST_F(CarControlsTest, ThePlayersSquealIsDoubledAndLiftedOthersAreCubed)
{
    CarDynamics& player = MakeControlledCar(kControlsPlayerLevel);
    Drive(Controls(0.0f), 30);
    EXPECT_EQ(player.GetTyreSqueal(false), 0.0f) << "no skid, no squeal";
    // Skid is written straight to the wheel and read with no step between, so the result depends
    // on this value alone. Wheel 1 answers for the false side and wheel 3 for the true side.
    player.GetWheel(1)->m_skid = 0.2f;
    EXPECT_FLOAT_EQ(player.GetTyreSqueal(false), 0.8f) << "2 x 0.2 + 0.4";
    EXPECT_EQ(player.GetTyreSqueal(true), 0.0f) << "the other side";
    player.GetWheel(1)->m_skid = 1.0f;
    // 2 x 1 + 0.4 would be 2.4, so the cap decides.
    EXPECT_FLOAT_EQ(player.GetTyreSqueal(false), 0.9f) << "at most 0.9";

    // The same car changes level through its body and runs one step at the new level. The skid is
    // set after that step, for the same reason as above.
    m_body.m_physicsLevel = kControlsOtherLevel;
    Drive(Controls(0.0f), 1);
    player.GetWheel(3)->m_skid = 0.25f;
    // 4 x 0.25 x 0.25 x 0.25 = 0.0625, far below the 0.9 that the player's formula would give for
    // the same skid.
    EXPECT_FLOAT_EQ(player.GetTyreSqueal(true), 4.0f * 0.25f * 0.25f * 0.25f);
}
