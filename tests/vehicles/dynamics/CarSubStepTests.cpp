// The car's sub-step on flat ground: top speed drag, the handbrake against the throttle, the
// take-off impulse, sinking, the stuck and upside-down timers, and handling values that must not
// divide by zero.
#include "tests/support/characters/IdleCharacter.h"
#include "tests/vehicles/dynamics/CarDrivingFixture.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kSubStepSecond = 120;
constexpr float kSubStepWaterHeight = 2.0f;

// The seam functions below are plain functions and can only report through globals. These outlive
// a test, so a test that reads them has to reset them first.
int s_subStepBursts = 0;
Vector4 s_subStepBurstPoint;
std::vector<CharacterInterface*> s_subStepKilled;

// Water everywhere at one height, whatever point is asked about; the true result says that water
// was found.
bool SubStepDeepWater(const Vector4& /*point*/, float& outHeight)
{
    outHeight = kSubStepWaterHeight;
    return true;
}

void SubStepBurst(const Vector4& point)
{
    ++s_subStepBursts;
    s_subStepBurstPoint = point;
}

void SubStepKill(CharacterInterface* occupant)
{
    s_subStepKilled.push_back(occupant);
}

// The two flags separate the occupants a sinking car kills from those it spares: list 0 marks the
// player, 5 stands for anyone else.
class SubStepCharacter final : public IdleCharacter
{
public:
    bool m_player = false;
    bool m_dead = false;
    bool IsDead() const override { return m_dead; }
    int32_t GetList() const override { return m_player ? 0 : 5; }
};

/// Installs seams for one test and restores the least ones.
class SubStepSeamScope
{
public:
    // The setter hands back the seams it replaces. They are kept by value here, so the test may
    // set other seams in between and the destructor still restores the first ones.
    explicit SubStepSeamScope(const CarDynamicsSeams& seams) : m_previous(SetCarDynamicsSeams(seams)) {}
    ~SubStepSeamScope() { SetCarDynamicsSeams(m_previous); }
    SubStepSeamScope(const SubStepSeamScope&) = delete;
    SubStepSeamScope& operator=(const SubStepSeamScope&) = delete;

private:
    CarDynamicsSeams m_previous;
};
} // namespace

struct TopSpeedCase
{
    const char* m_name;
    // Multiplied by the top speed of 40 to give the measured speed: 1.2 means 48.
    float m_ratio;
    float m_sign;
    float m_cosine;
    // The rows agree with s as the excess over the top, 1.2 - 1 = 0.2, and m as the excess of the
    // squares, 1.44 - 1 = 0.44. Both stop at 1: at 2.5 times the top they would be 1.5 and 5.25.
    // Without forward throttle both are 0, however fast the car goes.
    float m_s;
    float m_m;
    // At and above the top speed this is the ratio itself. Below it falls off steeply, to about
    // 0.53 at 0.99, and it is 0 without forward throttle.
    float m_nearTop;
};

class CarTopSpeedTest : public testing::TestWithParam<TopSpeedCase>
{
};

TEST_P(CarTopSpeedTest, DragStartsAtTheTopSpeedAndGrowsWithTheExcess)
{
    const TopSpeedCase& c = GetParam();
    constexpr float kTop = 40.0f;
    const TopSpeedDrag drag = TopSpeedDrag::Measure(kTop * c.m_ratio, kTop, c.m_sign, c.m_cosine);
    EXPECT_NEAR(drag.m_s, c.m_s, 1e-5f);
    EXPECT_NEAR(drag.m_m, c.m_m, 1e-5f);
    EXPECT_NEAR(drag.m_nearTop, c.m_nearTop, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, CarTopSpeedTest,
                         testing::Values(TopSpeedCase{"ExactlyTop", 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
                                         TopSpeedCase{"OneFifthOver", 1.2f, 1.0f, 1.0f, 0.2f, 0.44f, 1.2f},
                                         TopSpeedCase{"TwiceOver", 2.5f, 1.0f, 1.0f, 1.0f, 1.0f, 2.5f},
                                         TopSpeedCase{"NearTop", 0.99f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5255951f},
                                         TopSpeedCase{"NoThrottle", 1.2f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
                                         TopSpeedCase{"Braking", 1.2f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f}),
                         [](const testing::TestParamInfo<TopSpeedCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST(CarTopSpeedEdgeTest, AZeroTopSpeedSetsNoLimitInsteadOfDividing)
{
    const TopSpeedDrag drag = TopSpeedDrag::Measure(10.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(drag.m_s, 0.0f);
    EXPECT_EQ(drag.m_nearTop, 0.0f);
}

class CarSubStepTest : public CarDrivingFixture
{
protected:
    /// Steps until the next sub-step has fired.
    void RunToNextSubStep(const VehicleControlRecord& controls)
    {
        // A sub-step does not come with each step, so the car is stepped singly until the count
        // moves. The caller then stands right behind a sub-step and reads fresh results. The car
        // has to be one that still sub-steps, since nothing else ends the loop.
        const int32_t before = m_car->GetSubStepCount();
        while (m_car->GetSubStepCount() == before)
            Drive(controls, 1);
    }
};

TEST_F(CarSubStepTest, AtOneFifthOverTheTopSpeedTheCarFeelsTheDrag)
{
    constexpr float kTopMph = 50.0f;
    // Value 160 holds the top speed in miles per hour; kMph turns it into the body's units below.
    // It is set before the car is made.
    Handling().SetFloat(160, kTopMph);
    CarDynamics& car = MakeCar(0);
    Drive(Controls(0.0f), 30);
    const float top = kTopMph * CarDynamics::kMph;
    const Vector4 over{0.0f, 0.0f, 1.2f * top, 0.0f};
    Body().SetLinearVelocity(over);
    car.ApplyControls(Controls(1.0f));
    const int32_t before = car.GetSubStepCount();
    while (car.GetSubStepCount() == before)
    {
        // The speed is set again before each step. Otherwise losses in the steps before the
        // sub-step would lower it, and the measured ratio would no longer be 1.2.
        Body().SetLinearVelocity(over);
        car.ApplyControls(Controls(1.0f));
        car.Step();
    }
    EXPECT_NEAR(car.GetTopSpeedDrag().m_s, 0.2f, 1e-3f);
    EXPECT_NEAR(car.GetTopSpeedDrag().m_m, 0.44f, 1e-3f);
    // The loop set 1.2 times the top speed just before its last step, so ending below 1.14 times
    // the top is the work of that step alone.
    EXPECT_LT(Body().GetLinearVelocity().z, 1.2f * top * 0.95f) << "the drag took speed off in one sub-step";
}

TEST_F(CarSubStepTest, WithTheHandbrakeHeldTheThrottleGivesNoDrive)
{
    CarDynamics& car = MakeCar(0);
    Drive(Controls(0.0f), 30);
    // Full throttle together with the handbrake; the second half of the test keeps the throttle
    // and drops only the handbrake, which shows that the handbrake alone held the car.
    VehicleControlRecord held = Controls(1.0f);
    held.m_handbrake = 1;
    Drive(held, kSubStepSecond);
    EXPECT_LT(Speed(), 0.2f) << "no drive reached the wheels";
    EXPECT_TRUE(car.IsHandbrakeOn());

    Drive(Controls(1.0f), kSubStepSecond);
    EXPECT_GT(Speed(), 2.0f) << "released, the same throttle drives";
}

TEST_F(CarSubStepTest, TheTakeOffImpulseComesOnceOneSubStepAfterTheLastWheelLeft)
{
    CarDynamics& car = MakeCar(1);
    Drive(Controls(0.0f), 30);
    // Starting right behind a sub-step makes the counts below whole sub-steps from the moment of
    // lifting.
    RunToNextSubStep(Controls(0.0f));
    ASSERT_EQ(car.GetAirborneCounter(), 0) << "on the ground";
    EXPECT_EQ(car.GetTakeOffSubStep(), -1);

    // Lifted clear of the ground: the wheels let go (a compressed wheel touches once more).
    Vector4 high = Body().GetPosition();
    high.y += 5.0f;
    Body().SetPosition(high);
    int32_t lastOnGround = car.GetSubStepCount();
    for (int32_t i = 0; i < 5; ++i)
    {
        RunToNextSubStep(Controls(0.0f));
        // A touch after the lift moves the reference on. Lifted at count n with one more touch at
        // n + 1, the take-off has to stay unset up to n + 2 and be recorded as n + 3.
        if (car.GetAirborneCounter() == 0)
            lastOnGround = car.GetSubStepCount();
        if (car.GetSubStepCount() <= lastOnGround + 1)
        {
            EXPECT_EQ(car.GetTakeOffSubStep(), -1) << "not before";
        }
    }
    EXPECT_EQ(car.GetTakeOffSubStep(), lastOnGround + 2) << "once, one sub-step after the last touch";
    // Level: k = (0 + 0.1) x 0.88235295 x (0 x 1.5 + 0.5) about the right axis.
    const Vector4 impulse = car.GetTakeOffImpulse();
    const float expected = Body().GetInertia().x * 0.1f * 0.88235295f * 0.5f;
    EXPECT_NEAR(impulse.x, expected, expected * 0.05f);
    EXPECT_NEAR(impulse.y, 0.0f, expected * 0.05f);
    // Five sub-steps have run since the lift, but a late touch starts the counter again, so the
    // bound leaves room for that.
    EXPECT_GE(car.GetAirborneCounter(), 3);
}

TEST_F(CarSubStepTest, SinkingDeeperThanNinetyFiveHundredthsDisablesTheCarForGood)
{
    s_subStepBursts = 0;
    s_subStepKilled.clear();
    CarDynamicsSeams seams;
    seams.m_waterHeightAt = &SubStepDeepWater;
    seams.m_sinkBurst = &SubStepBurst;
    seams.m_killOccupant = &SubStepKill;
    SubStepSeamScope scope(seams);

    CarDynamics& car = MakeCar(0);
    SubStepCharacter driver;
    SubStepCharacter player;
    player.m_player = true;
    SubStepCharacter dead;
    dead.m_dead = true;
    m_body.m_driver = &driver;
    // One occupant for each outcome: the driver is alive and not the player, the first passenger
    // is the player, the second is dead already.
    m_body.m_passengers = {&player, &dead};

    RunToNextSubStep(Controls(0.0f));
    EXPECT_GT(car.GetChassisContact().GetResult(), CarDynamics::kSinkDepth);
    // Equal values show that the depth was measured against the water and not against the ground.
    EXPECT_EQ(car.GetChassisContact().GetWaterDepth(), car.GetChassisContact().GetResult());
    EXPECT_TRUE(car.IsSunk());
    EXPECT_TRUE(car.IsStuck());
    EXPECT_EQ(s_subStepBursts, 1);
    ASSERT_EQ(s_subStepKilled.size(), 1u) << "the living driver dies; the player and the dead do not";
    EXPECT_EQ(s_subStepKilled[0], &driver);
    DynamicsStatus status;
    car.FillStatus(status);
    // Filling the status hands the impact over and clears it, so the second call has to find 0.
    EXPECT_EQ(status.m_impact, 1.0f);
    car.FillStatus(status);
    EXPECT_EQ(status.m_impact, 0.0f) << "once";

    // The controls are still accepted, but full throttle and full steering leave no demand and no
    // steering angle on a sunk car.
    ASSERT_TRUE(car.ApplyControls(Controls(1.0f, 1.0f)));
    EXPECT_EQ(car.GetDriveDemand(), 0.0f);
    EXPECT_EQ(car.GetSteeringValue(), 0.0f);
    EXPECT_FALSE(car.IsHandbrakeOn());

    // Only the water is taken away; the burst seam stays, so a second burst would still be
    // counted. The scope above still restores the seams from before the test.
    CarDynamicsSeams dry = seams;
    dry.m_waterHeightAt = nullptr;
    SetCarDynamicsSeams(dry);
    Drive(Controls(0.0f), kSubStepSecond);
    EXPECT_TRUE(car.IsSunk()) << "out of the water it stays sunk";
    EXPECT_EQ(s_subStepBursts, 1);
}

TEST_F(CarSubStepTest, AChassisPressedDeepIntoTheGroundIsHeldUpAndNeverSinks)
{
    // A crash or a placement can push the chassis corners almost a metre below a surface that is not
    // water: the chassis is pushed back up, and the car still drives afterwards.
    s_subStepBursts = 0;
    // No water lookup is set, so a depth found at the corners can only come from the ground.
    CarDynamicsSeams seams;
    seams.m_sinkBurst = &SubStepBurst;
    SubStepSeamScope scope(seams);
    CarDynamics& car = MakeCar(1);
    Vector4 position = Body().GetTransform().m_rows[3];
    // Every corner 0.98 below the ground: deeper than the sinking depth, within the ground ray's reach.
    position.y = -0.98f - Definition().GetWheelCentre(0, &Handling()).y;
    Body().SetPosition(position);

    RunToNextSubStep(Controls(0.0f));
    EXPECT_GT(car.GetChassisContact().GetResult(), CarDynamics::kSinkDepth) << "the ground is found over the corners";
    EXPECT_EQ(car.GetChassisContact().GetWaterDepth(), 0.0f);
    EXPECT_FALSE(car.IsSunk());
    Drive(Controls(1.0f), 2 * kSubStepSecond);
    EXPECT_FALSE(car.IsSunk());
    EXPECT_GT(Speed(), 1.0f) << "the car drives on";
}

TEST_F(CarSubStepTest, ACarOnItsRoofCountsAsStuckAfterSevenAndAHalfSeconds)
{
    CarDynamics& car = MakeCar(0);
    // Half a turn about the forward axis, two metres up, so that the car drops onto its roof.
    Body().SetPositionAndOrientation(Vector4(0.0f, 2.0f, 0.0f, 1.0f),
                                     Quaternion::FromAxisAngle(Vector4(0.0f, 0.0f, 1.0f, 0.0f), 3.14159265f));
    Drive(Controls(0.0f), kSubStepSecond * 7);
    EXPECT_GT(car.GetUpsideDownTime(), 5.0f);
    EXPECT_TRUE(car.IsStuck()) << "no driving wheel touches: stuck after five seconds";
    EXPECT_GT(car.GetStuckTime(), 5.0f);
    // Eight seconds in all against a limit of 7.5, which leaves half a second in which the count
    // need not run.
    Drive(Controls(0.0f), kSubStepSecond);
    EXPECT_GT(car.GetUpsideDownTime(), 7.5f);
}

TEST_F(CarSubStepTest, ACarOnItsWheelsIsNeverStuck)
{
    CarDynamics& car = MakeCar(0);
    Drive(Controls(0.0f), kSubStepSecond * 6);
    EXPECT_FALSE(car.IsStuck());
    // Exactly zero: on its wheels the car gathers no time at all towards either limit.
    EXPECT_EQ(car.GetStuckTime(), 0.0f);
    EXPECT_EQ(car.GetUpsideDownTime(), 0.0f);
}

struct UnusableHandlingCase
{
    const char* m_name;
    int32_t m_value;
    float m_set;
};

class CarUnusableHandlingTest : public CarDrivingFixture, public testing::WithParamInterface<UnusableHandlingCase>
{
};

TEST_P(CarUnusableHandlingTest, TheCarStaysFiniteAndTakesThePresetsMassAndInertia)
{
    const UnusableHandlingCase& c = GetParam();
    // Spoiled before the car is made, because making it is what gives the body its mass and
    // inertia.
    Handling().SetFloat(c.m_value, c.m_set);
    CarDynamics& car = MakeCar(1);
    EXPECT_GT(Body().GetMass(), 0.0f);
    EXPECT_TRUE(std::isfinite(Body().GetMass()));
    const Vector4 inertia = Body().GetInertia();
    // A NaN fails each of these comparisons, but an infinity passes them; the finite check on the
    // sum catches that, since one infinite term makes the whole sum infinite.
    EXPECT_TRUE(inertia.x > 0.0f && inertia.y > 0.0f && inertia.z > 0.0f);
    EXPECT_TRUE(std::isfinite(inertia.x + inertia.y + inertia.z));
    // Throttle and steering together bring thrust, top speed and traction into use, so that a
    // division by one of the zeros would show in the results.
    Drive(Controls(1.0f, 0.5f), kSubStepSecond);
    const Vector4 position = Body().GetPosition();
    EXPECT_TRUE(std::isfinite(position.x + position.y + position.z));
    EXPECT_TRUE(std::isfinite(car.GetDriveDemand()));
    EXPECT_TRUE(std::isfinite(car.GetEngineSpeed()));
}

INSTANTIATE_TEST_SUITE_P(Values, CarUnusableHandlingTest,
                         testing::Values(UnusableHandlingCase{"ZeroMass", 0, 0.0f},
                                         UnusableHandlingCase{"NegativeMass", 0, -5.0f},
                                         UnusableHandlingCase{"NaNInertiaScale", 26, std::numeric_limits<float>::quiet_NaN()},
                                         UnusableHandlingCase{"ZeroInertiaScale", 26, 0.0f},
                                         UnusableHandlingCase{"ZeroInertia", 15, 0.0f},
                                         UnusableHandlingCase{"ZeroTopSpeed", 160, 0.0f},
                                         UnusableHandlingCase{"ZeroThrust", 18, 0.0f},
                                         UnusableHandlingCase{"ZeroTractionRange", 264, 0.0f}),
                         [](const testing::TestParamInfo<UnusableHandlingCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(CarSubStepTest, AZeroMassTakesTheClassPresetsMass)
{
    Handling().SetFloat(0, 0.0f);
    MakeCar(0);
    // Value 0 is the mass. The replacement comes from the preset of the car's own class, not from
    // one fixed number.
    EXPECT_FLOAT_EQ(Body().GetMass(), VehicleDefinition::GetClassPreset(Definition().GetVehicleClass()).GetFloat(0));
}
