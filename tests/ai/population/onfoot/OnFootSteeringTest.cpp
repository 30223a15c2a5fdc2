/*
 * Checks the steering routines on their own: distance states, close-quarters dashes, bursts of
 * fire, following, wandering and the walk to a vehicle's door. Each takes a position and goal and
 * fills a request with direction, move kind and flags, while its progress is kept in a state
 * object that the caller passes back in each time. No character is moved; the tests supply
 * positions by hand, so changes between calls come from countdowns, phases or new arguments.
 * Random generators start from the default seed, which makes every run repeat.
 */
#include "ai/population/onfoot/OnFootSteering.h"

#include "core/maths/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
const Vector4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

Vector4 Along(float x, float z)
{
    return Vector4{x, 0.0f, z, 1.0f};
}

// The long steering is Near below 1 and the short one below 0.5; both are Far only beyond 15. The
// limits themselves belong to Middle, so 1.0 and 15.0 are both Middle.
TEST(OnFootSteering, DistanceStatesAreStrictAtOneAndFifteen)
{
    struct Case
    {
        float distance;
        int32_t longState;
        int32_t shortState;
    };
    const Case cases[] = {
        {0.4f, EFootDistanceState_Near, EFootDistanceState_Near},
        {0.5f, EFootDistanceState_Near, EFootDistanceState_Middle},
        {0.99f, EFootDistanceState_Near, EFootDistanceState_Middle},
        {1.0f, EFootDistanceState_Middle, EFootDistanceState_Middle},
        {15.0f, EFootDistanceState_Middle, EFootDistanceState_Middle},
        {15.01f, EFootDistanceState_Far, EFootDistanceState_Far},
    };
    for (const Case& c : cases)
    {
        RandomGenerator random(RandomGenerator::kDefaultSeed);
        FootSteering steering;
        // The pause and burst figures match the first and last pairs of the timing given to
        // Update; the interval pair is needed only there.
        steering.Start(kOrigin, Along(0.0f, c.distance), 15, 150, 4, 4, random);
        FootSteerRequest out;
        steering.Update(kOrigin, FootFireTiming{15, 150, 4, 6, 4, 4}, random, Along(0.0f, c.distance), out);
        EXPECT_EQ(steering.m_distanceState, c.longState) << c.distance;
        ShortFootSteering shortSteering;
        shortSteering.Start(kOrigin, Along(0.0f, c.distance), random);
        shortSteering.Update(kOrigin, random, Along(0.0f, c.distance), out);
        EXPECT_EQ(shortSteering.m_distanceState, c.shortState) << c.distance;
    }
}

// The position stays at the origin, so it is the countdown that ends the dash and not a change of
// distance.
TEST(OnFootSteering, NearDashesInToEngageThenBacksAwayFacingTheGoal)
{
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    FootSteering steering;
    const Vector4 goal = Along(0.0f, 0.5f);
    steering.Start(kOrigin, goal, 15, 150, 4, 4, random);
    FootSteerRequest out;
    for (int i = 0; i < SteeringCountdown::kStart; ++i)
    {
        steering.Update(kOrigin, FootFireTiming{}, random, goal, out);
        ASSERT_EQ(out.m_moveKind, EFootMoveKind_Run) << i;
        ASSERT_TRUE(out.Has(EFootSteerFlag_Engage));
        ASSERT_GT(out.m_direction.z, 0.99f);
    }
    // One update after the countdown's length the direction flips from +z to -z, while face-goal
    // keeps the officer turned to the goal.
    steering.Update(kOrigin, FootFireTiming{}, random, goal, out);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Walk);
    EXPECT_TRUE(out.Has(EFootSteerFlag_FaceGoal));
    EXPECT_FALSE(out.Has(EFootSteerFlag_Engage));
    EXPECT_LT(out.m_direction.z, -0.99f);
    EXPECT_FALSE(out.Has(EFootSteerFlag_Shoot)) << "no fire at close quarters";
}

TEST(OnFootSteering, BurstsFireAtIntervalsThenPause)
{
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    FootSteering steering;
    const Vector4 goal = Along(0.0f, 30.0f);
    // Fixed timing (no spreads): a pause of 5, bursts of 3 shots 2 updates apart.
    steering.Start(kOrigin, goal, 5, 0, 3, 0, random);
    // In pairs of base and spread: pause 5, interval 2, burst 3. With zero spreads the pattern
    // does not depend on the random draws.
    const FootFireTiming timing{5, 0, 2, 0, 3, 0};
    std::string pattern;
    for (int i = 0; i < 20; ++i)
    {
        // A new request for each update, so a shoot flag from the last one cannot show up in the
        // pattern.
        FootSteerRequest out;
        steering.Update(kOrigin, timing, random, goal, out);
        // At 30 the goal is in the Far state, where the officer runs and fires at the same time.
        EXPECT_EQ(out.m_moveKind, EFootMoveKind_Run);
        pattern += out.Has(EFootSteerFlag_Shoot) ? 'x' : '.';
    }
    // The first shot at once, then every third update; the pause of 5 counts down, the next
    // burst is drawn, and its first shot waits out the interval left from the last one.
    EXPECT_EQ(pattern, "x..x..x........x..x.");
}

TEST(OnFootSteering, FollowerWalksNearTheLeaderRunsFarAndWaitsOnArrival)
{
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    FollowState state;
    FootSteerRequest out;
    // The goal stays 5 away in the first two calls while the leader goes from 8 to 12, so the
    // change from walk to run comes from the leader's distance alone.
    FollowLeader(kOrigin, Along(0.0f, 8.0f), Along(0.0f, 5.0f), state, random, out);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Walk);
    EXPECT_TRUE(out.Has(EFootSteerFlag_FaceGoal));
    FollowLeader(kOrigin, Along(0.0f, 12.0f), Along(0.0f, 5.0f), state, random, out);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Run);
    // Arriving at the goal outweighs a leader 12 away: the follower stands, and a wait of at least
    // ten updates begins.
    FollowLeader(kOrigin, Along(0.0f, 12.0f), Along(0.0f, 0.5f), state, random, out);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Stand);
    EXPECT_EQ(state.m_state, 1);
    EXPECT_GE(state.m_countdown, 10);
    // Waiting with the goal close by never sets off again.
    for (int i = 0; i < 200; ++i)
    {
        // A goal 1.5 away still counts as close, though it is farther than the 0.5 at which the
        // follower arrived. The many updates run well past the minimum wait.
        FollowLeader(kOrigin, Along(0.0f, 12.0f), Along(0.0f, 1.5f), state, random, out);
        ASSERT_EQ(out.m_moveKind, EFootMoveKind_Stand);
    }
}

TEST(OnFootSteering, WandererRestsAtItsGoalThenDrawsAnother)
{
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    WanderGoal wander;
    wander.Init(kOrigin, random);
    const float dx = wander.m_goal.x;
    const float dz = wander.m_goal.z;
    // The wander starts round the origin, so the goal's own coordinates are its offset: at least 1
    // and less than 4 away.
    const float reach = std::sqrt(dx * dx + dz * dz);
    EXPECT_GE(reach, 1.0f);
    EXPECT_LT(reach, 4.0f);
    FootSteerRequest out;
    wander.Update(kOrigin, kOrigin, random, out);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Wander);
    // Copied, because the update that ends the rest overwrites m_goal.
    const Vector4 first = wander.m_goal;
    // Passing the goal as the position makes the wanderer arrive, which starts a rest of 120 to
    // 359 updates.
    wander.Update(first, kOrigin, random, out);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Stand);
    EXPECT_GE(wander.m_countdown, 120);
    EXPECT_LT(wander.m_countdown, 360);
    // The loop stops as soon as the countdown reaches 0, so the new goal must already be drawn by
    // then, without another update.
    while (wander.m_countdown > 0)
        wander.Update(first, kOrigin, random, out);
    EXPECT_FALSE(wander.m_goal.x == first.x && wander.m_goal.z == first.z);
}

/// A 2 × 4 vehicle at the origin, facing +z.
ApproachVehicle Car()
{
    ApproachVehicle car;
    // With an identity frame the car's axes are the world's: its sides lie at x = ±1 and its ends
    // at z = ±2, and points can be read directly against them.
    car.m_frame = Matrix44::Identity();
    car.m_width = 2.0f;
    car.m_length = 4.0f;
    return car;
}

TEST(OnFootApproach, StraightLineToTheDoorSkipsTheCornersEvenFromTheFarSide)
{
    const Vector4 door = Along(1.6f, 0.5f);
    // Behind and off to the door's side: the line never meets the car.
    ApproachPhase phase;
    FootSteerRequest out;
    // Starts true so that the false expected below must have been written by the call.
    bool done = true;
    // The line to the door passes the car's rear edge, z = -2, at x of about 2.2, well outside the
    // side at 1.
    const Vector4 from = Along(4.0f, -9.0f);
    ASSERT_TRUE(ApproachVehicleDoor(from, 0.0f, Car(), door, false, 0.0f, phase, out, done));
    EXPECT_FALSE(done);
    EXPECT_EQ(phase.m_phase, EApproachPhase_Straight);
    const float length = std::sqrt((door.x - from.x) * (door.x - from.x) + (door.z - from.z) * (door.z - from.z));
    EXPECT_NEAR(out.m_direction.x, (door.x - from.x) / length, 1e-5f);
    EXPECT_NEAR(out.m_direction.z, (door.z - from.z) / length, 1e-5f);

    // From the other side the car is in the way: round a corner, still walking round.
    ApproachPhase around;
    // This line enters the car's side x = -1 at z of about 0.3, between its ends, so the straight
    // way is closed.
    const Vector4 far = Along(-5.0f, 0.0f);
    ASSERT_TRUE(ApproachVehicleDoor(far, 0.0f, Car(), door, false, 0.0f, around, out, done));
    EXPECT_EQ(around.m_phase, EApproachPhase_AroundVehicle);
    // The direct line would have a z part of only about 0.08, so anything over 0.3 is a detour.
    EXPECT_GT(std::fabs(out.m_direction.z), 0.3f) << "heads for a corner, not through the car";
}

TEST(OnFootApproach, AtTheDoorTurnsUntilWithinAThirtySecondOfPi)
{
    const Vector4 door = Along(1.6f, 0.5f);
    const Vector4 at = Along(1.7f, 0.5f);
    ApproachPhase phase;
    phase.m_phase = EApproachPhase_Straight;
    FootSteerRequest out;
    bool done = true;
    // Within 0.1 of the door only the heading is left to correct. It is 1.0 off, far over π/32
    // (about 0.098), so the officer stands and turns at the full rate of 0.07.
    ASSERT_TRUE(ApproachVehicleDoor(at, 0.0f, Car(), door, false, 1.0f, phase, out, done));
    EXPECT_FALSE(done);
    EXPECT_EQ(out.m_moveKind, EFootMoveKind_Stand);
    EXPECT_FLOAT_EQ(out.m_turnRate, 0.07f);
    EXPECT_EQ(phase.m_phase, EApproachPhase_Straight);

    // Now 0.05 off, inside the tolerance, so the approach ends and the phase moves to Arrived.
    ASSERT_TRUE(ApproachVehicleDoor(at, 0.95f, Car(), door, false, 1.0f, phase, out, done));
    EXPECT_TRUE(done);
    EXPECT_EQ(phase.m_phase, EApproachPhase_Arrived);
    // Arrived is final: even from (9, 9) it is not walked again, so a new approach needs a fresh
    // ApproachPhase.
    ASSERT_TRUE(ApproachVehicleDoor(Along(9.0f, 9.0f), 0.0f, Car(), door, false, 1.0f, phase, out, done));
    EXPECT_TRUE(done) << "an arrived approach answers done at once";

    // A car on its side is not approached unless forced.
    ApproachVehicle fallen = Car();
    // Points the car's up axis along x, which lays it on its side.
    fallen.m_frame.m_rows[1] = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    ApproachPhase fresh;
    EXPECT_FALSE(ApproachVehicleDoor(at, 0.0f, fallen, door, false, 1.0f, fresh, out, done));
    // From this same spot an upright car had to be walked round; forced onto a fallen one, the
    // corners are skipped.
    EXPECT_TRUE(ApproachVehicleDoor(Along(-5.0f, 0.0f), 0.0f, fallen, door, true, 1.0f, fresh, out, done));
    EXPECT_EQ(fresh.m_phase, EApproachPhase_Straight) << "forced onto a fallen car: straight to the door";
}

TEST(OnFootApproach, CornerPreferencesByGoalSectorAndCell)
{
    // Sectors of points round a 2 × 4 rectangle.
    struct Sector
    {
        float x;
        float z;
        int32_t sector;
    };
    // With half sizes 1 and 2 the sectors run once round the car: from the front half of the +x
    // side past the rear, up the -x side and across the front.
    const Sector sectors[] = {{3.0f, 0.5f, 0}, {3.0f, -0.5f, 1}, {0.5f, -5.0f, 2}, {-0.5f, -5.0f, 3},
                              {-3.0f, -0.5f, 4}, {-3.0f, 0.5f, 5}, {-0.5f, 5.0f, 6}, {0.5f, 5.0f, 7}};
    for (const Sector& s : sectors)
        EXPECT_EQ(ApproachSectorOf(s.x, s.z, 1.0f, 2.0f), s.sector) << s.x << ", " << s.z;
    // Band 0 is beyond the positive half size, 2 beyond the negative one and 1 in between, with
    // the edge itself counted as between.
    EXPECT_EQ(ApproachGridBand(1.5f, 1.0f), 0);
    EXPECT_EQ(ApproachGridBand(1.0f, 1.0f), 1);
    EXPECT_EQ(ApproachGridBand(-1.5f, 1.0f), 2);

    struct Case
    {
        // The row is the band along x and the column the band along z, so a walker beside the car
        // at (-3, 0) is in cell 2, 1.
        int32_t goalSector;
        int32_t row;
        int32_t column;
        int32_t corner;
    };
    const Case cases[] = {
        {0, 1, 1, 0}, // every corner usable: the first preference
        {0, 2, 2, 2}, // corner 0 lies across the car from (−x, −z)
        {0, 2, 1, 1}, // from the −x side only the −x corners
        {1, 0, 1, 2}, {2, 1, 0, 3}, {3, 0, 0, 3}, {4, 0, 2, 1}, {5, 1, 2, 2},
        {6, 2, 1, 3}, {7, 1, 2, 2}, {7, 0, 0, 0}, {3, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseApproachCorner(c.goalSector, c.row, c.column), c.corner)
            << "sector " << c.goalSector << " cell " << c.row << "," << c.column;
}
} // namespace
