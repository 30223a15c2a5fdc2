// The car on its own wheels over flat ground in the game's physics world: it pulls away and shifts
// up, turns, brakes to a stop, falls asleep and wakes when pushed.
#include "tests/vehicles/dynamics/CarDrivingFixture.h"

#include "vehicles/VehicleModelQueries.h"

#include <array>
#include <string>
#include <vector>

namespace
{
// Drive counts in steps, and 120 of them make one second, so kDrivingSecond / 2 is 60 steps or
// half a second.
constexpr int32_t kDrivingSecond = 120;

struct DrivingRun
{
    // Entry 0 is the speed after the first full second, not the speed at rest.
    std::array<float, 5> m_speeds{};
    int32_t m_topGear = 0;
    // Counts the steps on which the gear rose, so a jump over two gears in one step counts once.
    int32_t m_upShifts = 0;
};
} // namespace

class CarDrivingTest : public CarDrivingFixture
{
protected:
    /// Five seconds from rest at full throttle: the speed at the end of each second and the gears.
    DrivingRun PullAway()
    {
        MakeCar();
        // Half a second without throttle lets the car settle on its wheels before the first gear
        // is read.
        Drive(Controls(0.0f), kDrivingSecond / 2);
        DrivingRun run;
        int32_t gear = m_car->GetGearbox().GetGear();
        for (int32_t second = 0; second < 5; ++second)
        {
            for (int32_t step = 0; step < kDrivingSecond; ++step)
            {
                // One step at a time, because a whole second in one call would show only the gear
                // at its end and hide the shifts in between.
                Drive(Controls(1.0f), 1);
                const int32_t now = m_car->GetGearbox().GetGear();
                // Only a rise counts, but the next line also follows a drop: gears 1, 2, 1, 2 give
                // two up shifts.
                run.m_upShifts += now > gear ? 1 : 0;
                gear = now;
                run.m_topGear = std::max(run.m_topGear, now);
            }
            run.m_speeds[size_t(second)] = Speed();
        }
        return run;
    }
};

TEST_F(CarDrivingTest, FromRestAtFullThrottleTheCarGathersSpeedAndShiftsUp)
{
    MakeCar();
    Drive(Controls(0.0f), kDrivingSecond / 2);
    EXPECT_LT(Speed(), 0.05f) << "the car settles on its wheels";
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_GT(m_car->GetWheel(slot)->m_compression, 0.0f) << "wheel " << slot << " carries the car";
    const float restY = Body().GetPosition().y;
    EXPECT_NEAR(restY, Definition().GetRestHeight(true), 0.1f);

    // PullAway makes its own car, so the settled one goes first and the run begins with a new one.
    m_car.reset();
    const DrivingRun run = PullAway();
    // Five samples give four comparisons, so a single second without a gain in speed fails the
    // test.
    for (size_t i = 1; i < run.m_speeds.size(); ++i)
        EXPECT_GT(run.m_speeds[i], run.m_speeds[i - 1]) << "second " << i;
    EXPECT_GT(run.m_speeds[0], 2.0f);
    EXPECT_GT(run.m_upShifts, 0);
    EXPECT_GE(run.m_topGear, 2);
    // Row 2 of the transform is the body's forward axis and row 1 its up axis. A z of 0.99 allows
    // about 8 degrees off the straight line, and an up y of 0.95 about 18 degrees of lean.
    Vector4 forward = Body().GetTransform().m_rows[2];
    EXPECT_GT(forward.z, 0.99f) << "straight ahead";
    EXPECT_GT(Body().GetTransform().m_rows[1].y, 0.95f) << "upright";

    // The same run again gives the same curve.
    m_car.reset();
    const DrivingRun again = PullAway();
    for (size_t i = 0; i < run.m_speeds.size(); ++i)
        EXPECT_FLOAT_EQ(again.m_speeds[i], run.m_speeds[i]);
}

TEST_F(CarDrivingTest, SteeringTurnsTheCarAndTheBrakesStopIt)
{
    MakeCar();
    // Three seconds of full throttle give the car speed to turn with and, later, to brake from.
    Drive(Controls(1.0f), 3 * kDrivingSecond);
    const float headingBefore = m_car->GetHeading();
    // The first control is the throttle and the second the steering, here at full lock.
    Drive(Controls(0.3f, 1.0f), kDrivingSecond);
    // The absolute difference makes the check independent of the side the car turns to.
    const float turned = std::fabs(m_car->GetHeading() - headingBefore);
    EXPECT_GT(turned, 0.3f) << "a second of full lock turns the car";
    EXPECT_GT(Body().GetTransform().m_rows[1].y, 0.9f) << "upright through the turn";

    int32_t steps = 0;
    // The cap of 8 seconds (960 steps) ends the loop when the car does not stop. The last check
    // wants fewer than 720 steps, so a run into the cap fails there too.
    while (Speed() > 0.1f && steps < 8 * kDrivingSecond)
    {
        // A throttle of -1 is the full brake.
        Drive(Controls(-1.0f), 1);
        ++steps;
    }
    EXPECT_LT(Speed(), 0.1f) << "stopped within " << steps << " steps";
    EXPECT_LT(steps, 6 * kDrivingSecond);
}

TEST_F(CarDrivingTest, AStillCarFallsAsleepAfterTwoSecondsAndWakesWhenPushed)
{
    MakeCar(0);
    Drive(Controls(0.0f), kDrivingSecond);
    int32_t steps = 0;
    // The cap of four more seconds keeps a car that never sleeps from hanging the test. The ASSERT
    // after the loop then stops it, since a push on an awake car would prove nothing.
    while (m_car->GetPhysicsState() != VehicleDynamics::EPhysicsState_Asleep && steps < 4 * kDrivingSecond)
    {
        Drive(Controls(0.0f), 1);
        ++steps;
    }
    ASSERT_EQ(m_car->GetPhysicsState(), VehicleDynamics::EPhysicsState_Asleep);
    EXPECT_GE(m_car->GetRestDetector().GetStillTime(), 2.0f);

    // An impulse is mass times change of speed, so three times the mass gives 3 m/s along z
    // whatever the car weighs.
    const Vector4 push{0.0f, 0.0f, 3.0f * Body().GetMass(), 0.0f};
    Body().ApplyImpulse(&push, nullptr);
    // A quarter of a second at 3 m/s would cover 0.75 m without any losses, which leaves ample
    // room over the 0.1 m asked for below.
    Drive(Controls(0.0f), kDrivingSecond / 4);
    EXPECT_EQ(m_car->GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    EXPECT_GT(Body().GetPosition().z, 0.1f) << "the push moved it";
}

namespace
{
/// Counts the pad impulses the driving rumble plays; every random draw lets it through.
class DrivingRumbleHost final : public VehicleQueryHost
{
public:
    std::vector<float> m_impulses;
    bool IsModelReserved(uint32_t) const override { return false; }
    float NextRandom() override { return 0.0f; }
    void PlayRumbleImpulse(int32_t channel, float strength) override
    {
        EXPECT_EQ(channel, 0);
        m_impulses.push_back(strength);
    }
    void FireShell(const Vector4&, const Vector4&) override {}
    void PlaySoundAt(const Vector4&, int32_t) override {}
};

/// Gravel (surface 2, bump amplitude 0.25) everywhere.
void DrivingGravel(const Vector4& /*point*/, GroundSample& out)
{
    // Height and normal describe flat, level ground, so the surface number alone makes the
    // difference from the road.
    out.m_height = 0.0f;
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_surface = 2;
}
} // namespace

TEST_F(CarDrivingTest, ThePlayersCarRumblesOnABumpySurfaceAtSpeedAndNotOnTheRoad)
{
    DrivingRumbleHost host;
    VehicleQueryHost* const previous = SetVehicleQueryHost(&host);
    MakeCar(1);
    Drive(Controls(1.0f), 2 * kDrivingSecond);
    EXPECT_TRUE(host.m_impulses.empty()) << "the smooth road does not rumble";

    // The ground changes under the moving car, so the speed carries over and only the surface
    // differs from the silent run above.
    m_physics.GetWorld()->SetGroundCallback(&DrivingGravel);
    Drive(Controls(1.0f), kDrivingSecond);
    // An empty list would let the loop below pass without checking a single strength.
    ASSERT_FALSE(host.m_impulses.empty());
    for (float strength : host.m_impulses)
    {
        EXPECT_GT(strength, 0.01f);
        EXPECT_LE(strength, 0.25f) << "at most the surface's bump amplitude";
    }

    host.m_impulses.clear();
    // The car is still at speed and on gravel. Only the body's level changes, so the silence that
    // follows comes from the level alone.
    m_body.m_physicsLevel = 0;
    Drive(Controls(1.0f), kDrivingSecond / 2);
    EXPECT_TRUE(host.m_impulses.empty()) << "only the player's car rumbles";
    SetVehicleQueryHost(previous);
}

TEST_F(CarDrivingTest, AFullBrakeStopsTheCarWithoutSendingItBackwards)
{
    // Braked straight from a few speeds: the brake's last sub-step before the stop would carry a
    // grip-limited push as large as the car's speed several times over.
    for (const int32_t throttleSteps : {kDrivingSecond, 2 * kDrivingSecond, 3 * kDrivingSecond})
    {
        MakeCar();
        Drive(Controls(1.0f), throttleSteps);
        int32_t steps = 0;
        float slowest = Speed();
        float backwards = 0.0f;
        while (Speed() >= 0.1f && steps < 6 * kDrivingSecond)
        {
            Drive(Controls(-1.0f), 1);
            ++steps;
            Vector4 velocity;
            m_car->GetVelocity(velocity);
            // The dot product with the forward axis is the signed speed, negative when the car
            // rolls back. The minimum starts at 0 and is taken after each step, so a short roll
            // backwards is caught even if it is over before the loop ends.
            backwards = std::min(backwards, velocity.Dot3(Body().GetTransform().m_rows[2]));
            slowest = std::min(slowest, Speed());
        }
        EXPECT_LT(Speed(), 0.1f) << "after " << throttleSteps << " steps of throttle: slowest " << slowest;
        EXPECT_GT(backwards, -0.05f) << "after " << throttleSteps << " steps of throttle";
        m_car.reset();
    }
}

TEST_F(CarDrivingTest, LetGoAtSixtyTheCarSlowsEverySecondAndComesToRest)
{
    // The player's car and a car under player-like scripted control: once the throttle is let go
    // nothing drives or brakes.
    for (const int32_t level : {1, 3})
    {
        MakeCar(level);
        int32_t steps = 0;
        // 60 km/h divided by 3.6 is about 16.7 m/s.
        while (Speed() < 60.0f / 3.6f && steps < 10 * kDrivingSecond)
        {
            Drive(Controls(1.0f), 1);
            ++steps;
        }
        // The first entry is the speed at the moment the throttle is let go, so entry i is the
        // speed i seconds later.
        std::vector<float> speeds{Speed()};
        // The check below asks for a loss of more than 0.1 m/s each second, which a car slower
        // than that could not give. Sampling therefore ends once the speed is under 0.14.
        while (speeds.back() >= 0.14f && speeds.size() <= 40)
        {
            Drive(Controls(0.0f), kDrivingSecond);
            speeds.push_back(Speed());
        }
        std::string seen;
        for (const float speed : speeds)
            seen += std::to_string(speed) + " ";
        for (size_t i = 1; i < speeds.size(); ++i)
            EXPECT_LT(speeds[i], speeds[i - 1] - 0.1f) << "level " << level << ", second " << i << ": " << seen;
        // 31 entries are the starting speed and 30 seconds of rolling.
        EXPECT_LE(speeds.size(), 31u) << "level " << level << " at rest within 30 s: " << seen;
        Drive(Controls(0.0f), 2 * kDrivingSecond);
        EXPECT_LT(Speed(), 0.05f) << "level " << level << " stays at rest";
        m_car.reset();
    }
}

TEST_F(CarDrivingTest, OnlyTheLowByteOfTheDriftSwitchTurnsTheDriftOn)
{
    struct SwitchCase
    {
        uint32_t m_word;
        bool m_drifts;
    };
    // 0x100 is the telling case: the word is not zero but its low byte is. 0x101 shows that a set
    // second byte does not turn the drift off either.
    for (const SwitchCase& sample :
         {SwitchCase{1u, true}, SwitchCase{0x100u, false}, SwitchCase{0x101u, true}, SwitchCase{0u, false}})
    {
        Handling().SetWord(29, sample.m_word);
        MakeCar();
        Drive(Controls(0.0f), kDrivingSecond / 2);
        float mostDrift = 0.0f;
        for (int32_t step = 0; step < kDrivingSecond; ++step)
        {
            Drive(Controls(1.0f, 1.0f), 1);
            // The highest value over the second is kept, because the drift may have gone again by
            // the last step.
            mostDrift = std::max(mostDrift, m_car->GetDrift());
        }
        EXPECT_EQ(mostDrift > 0.0f, sample.m_drifts) << std::hex << "switch word 0x" << sample.m_word;
        m_car.reset();
    }
}
