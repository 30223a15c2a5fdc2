// Traffic agents, the scheduler's arithmetic and wheel, and the population's controls, on the demo
// ring's network.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/population/traffic/TrafficScheduler.h"
#include "tests/ai/population/roads/RoadFixture.h"

#include <cmath>

namespace
{
/// A virtual agent standing at a place facing +z.
void PlaceAgent(TrafficAgent& agent, const Vector4& position, float speed = 0.0f)
{
    // Position and speed vary between tests, while the basis stays fixed. The velocity lies along
    // +z, so an agent set on a lane that runs another way needs its velocity overwritten before
    // the heading of its motion matters.
    agent.Initialise(nullptr, nullptr, position, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
                     {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, speed, 0.0f}, 7, false, false, true);
}

using TrafficRingTest = DemoRingNetworkTest;
} // namespace

TEST(TrafficAgentSnapshot, VirtualLampsModesContactsAndDefaultBox)
{
    TrafficAgent agent(5, 7);
    PlaceAgent(agent, {0.0f, 0.0f, 0.0f, 1.0f});
    agent.SetLamp(47, true, false);
    EXPECT_EQ(agent.GetSnapshot().m_brakeLamps, 0) << "47 is not a lamp a snapshot keeps";
    agent.SetLamp(46, true, false);
    EXPECT_EQ(agent.GetSnapshot().m_brakeLamps, 1);
    EXPECT_EQ(agent.GetModeA(), 9);
    // The impact is kept as a squared length: 30² + 40² = 2500. The second contact, of length 1,
    // still counts as a hit but does not lower the stored value.
    agent.OnContact({0.0f, 30.0f, 40.0f, 0.0f});
    agent.OnContact({1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(agent.WasHit());
    EXPECT_FLOAT_EQ(agent.GetImpact(), 2500.0f) << "a weaker second contact keeps the larger impact";
    // PlaceAgent passes null for both leading pointers of Initialise, so no vehicle data supplies
    // a size and these are the fallback dimensions.
    EXPECT_FLOAT_EQ(agent.GetWidth(), 1.8f);
    EXPECT_FLOAT_EQ(agent.GetLength(), 5.5f);
    EXPECT_FLOAT_EQ(agent.GetHeight(), 1.4f);
}

TEST(TrafficAgentSnapshot, ThePoseBlendsByRateTimesTicksAndFractionThenHoldsTheNextPose)
{
    TrafficAgent agent(5, 7);
    PlaceAgent(agent, {0.0f, 0.0f, 0.0f, 1.0f});
    // An interval of 30 gives a blend rate of 1/30 per tick, so 15 ticks and a fraction of 0.5
    // give 15.5/30 of the way from the origin to z = 30, which is z = 15.5.
    agent.SetInterval(30.0f);
    agent.GetSnapshot().m_next.m_rows[3] = {0.0f, 0.0f, 30.0f, 1.0f};
    EXPECT_NEAR(agent.GetBlendedPose(15, 0.5f).m_rows[3].z, 30.0f * (15.5f / 30.0f), 1e-3f) << "blend at 0.5167";
    // 40 ticks would give a blend of 1.33. It is held at 1, so a late update leaves the car at its
    // next pose instead of carrying it on to z = 40.
    EXPECT_FLOAT_EQ(agent.GetBlendedPose(40, 0.0f).m_rows[3].z, 30.0f);
}

TEST(TrafficSpeedLawTable, IntervalsSlotsLimitsAndStopDistances)
{
    // The zone distance is passed squared: 10000 stands for 100 m. At 250 m the flag alone
    // shortens the interval from 120 to 35 steps.
    EXPECT_EQ(TrafficSpeedLaw::IntervalForZone(10000.0f, false), 44u);
    EXPECT_EQ(TrafficSpeedLaw::IntervalForZone(250.0f * 250.0f, false), 120u);
    EXPECT_EQ(TrafficSpeedLaw::IntervalForZone(250.0f * 250.0f, true), 35u);
    EXPECT_EQ(TrafficSpeedLaw::IntervalForZone(0.0f, false), 30u);
    // The slot index wraps round the wheel: 1930 - 1920 = 10.
    EXPECT_EQ(TrafficSpeedLaw::WrapSlot(1930), 10u);
    // A standing obstacle 40 m ahead, and one moving on at 10 m/s.
    const float standing = TrafficSpeedLaw::ObstacleStopDistance(40.0f, 0.0f);
    EXPECT_FLOAT_EQ(standing, 37.5f);
    // An obstacle caps the speed at its own speed plus a quarter of the stop distance: 37.5 / 4 =
    // 9.375 here, and 10 + 36.875 / 4 = 19.21875 for the moving one. Both lie below 27 × 1.1 =
    // 29.7, so the obstacle decides and not the road's limit.
    EXPECT_LE(TrafficSpeedLaw::TargetSpeed(27.0f, 1.1f, 0.0f, standing), 9.375f);
    const float moving = TrafficSpeedLaw::ObstacleStopDistance(40.0f, 10.0f);
    EXPECT_FLOAT_EQ(moving, 36.875f);
    EXPECT_LE(TrafficSpeedLaw::TargetSpeed(27.0f, 1.1f, 10.0f, moving), 19.21875f);
    // Every 120 steps on a 27 m/s stretch: a quarter, times the speed factor, not below 5.
    const float limit = TrafficSpeedLaw::ScaleLimit(27.0f, false, 1.0f / 120.0f, false);
    EXPECT_FLOAT_EQ(limit, 6.75f);
    EXPECT_FLOAT_EQ(TrafficSpeedLaw::TargetSpeed(limit, 1.0f, 0.0f, 1000.0f), 6.75f);
    // 6.75 × 0.65 is about 4.39, which the floor raises to 5. The 1000 m stop distance keeps the
    // obstacle term out of the result.
    EXPECT_FLOAT_EQ(TrafficSpeedLaw::TargetSpeed(limit, 0.65f, 0.0f, 1000.0f), 5.0f);
    EXPECT_FLOAT_EQ(TrafficSpeedLaw::ScaleLimit(27.0f, true, 1.0f / 30.0f, true), 9.0f) << "18 capped, halved";
    struct AmberCase
    {
        float m_speed;
        float m_reach;
    };
    // The reach is 2 even at a standstill. A straight line through the first two cases would give
    // 20 at speed 60, so the expected 18 shows that growth slackens.
    for (const AmberCase& amber : {AmberCase{0.0f, 2.0f}, AmberCase{10.0f, 5.0f}, AmberCase{60.0f, 18.0f}})
        EXPECT_FLOAT_EQ(TrafficSpeedLaw::AmberStopReach(amber.m_speed), amber.m_reach) << amber.m_speed;
}

TEST_F(TrafficRingTest, FollowersShareTheWheelAndTheThirtyThirdIsRefused)
{
    TrafficScheduler scheduler;
    const RoadLane& lane = m_network.GetSection(1).GetLane(1, 0);
    std::vector<std::unique_ptr<TrafficAgent>> agents;
    for (uint32_t i = 0; i < TrafficScheduler::kMaxFollowers + 1; ++i)
    {
        // Each agent is allocated on its own, so its address stays the same while the vector
        // grows; the lookups below find followers by that address.
        agents.push_back(std::make_unique<TrafficAgent>(i + 1, 0));
        PlaceAgent(*agents.back(), lane.GetPositionAt(0.01f * float(i)));
        // A zone distance of 0 selects the 30-step interval, the 30 in the slot expected below.
        agents.back()->SetNearestZone(0.0f);
    }
    for (uint32_t i = 0; i < TrafficScheduler::kMaxFollowers; ++i)
        ASSERT_NE(scheduler.AddFollower(*agents[i], lane, false, true, true), nullptr) << i;
    EXPECT_EQ(scheduler.AddFollower(*agents.back(), lane, false, true, true), nullptr);
    // Followers 0 and 1 sit in slots 0 and 1: both aim at slot 16 × 30 and land one after another.
    scheduler.Update(nullptr);
    const int32_t first = scheduler.FindSlotOf(scheduler.FindFollowerOfAgent(agents[0].get()));
    const int32_t second = scheduler.FindSlotOf(scheduler.FindFollowerOfAgent(agents[1].get()));
    EXPECT_EQ(first, 16 * 30);
    // A slot holds one follower, so the second one finds 480 taken and moves on to 481.
    EXPECT_EQ(second, first + 1);
    scheduler.CancelFollower(*agents[0], nullptr);
    EXPECT_EQ(scheduler.GetFollowerCount(), TrafficScheduler::kMaxFollowers - 1);
    // The agent refused above is accepted now, because cancelling gave a follower's place back.
    EXPECT_NE(scheduler.AddFollower(*agents.back(), lane, false, true, true), nullptr);
}

TEST_F(TrafficRingTest, AnAgentStoppedByAStandingCarKeepsItsSlotAndStandsStill)
{
    TrafficScheduler scheduler;
    const RoadLane& lane = m_network.GetSection(1).GetLane(1, 0);
    TrafficAgent agent(3, 0);
    PlaceAgent(agent, lane.GetPositionAt(0.5f));
    TrafficRouteFollower* const follower = scheduler.AddFollower(agent, lane, false, true, true);
    ASSERT_NE(follower, nullptr);
    // Hold the agent: it has nobody at the wheel.
    agent.GetSnapshot().m_characterAtWheel = 0;
    const int32_t slot = scheduler.FindSlotOf(follower);
    for (uint32_t step = 0; step < 120; ++step)
        scheduler.Update(nullptr);
    // The follower must still be on the wheel, though rescheduling may have moved it. The starting
    // slot therefore appears in the message and is not compared.
    EXPECT_GE(scheduler.FindSlotOf(follower), 0) << "it was " << slot;
    const EntitySnapshot& snapshot = agent.GetSnapshot();
    // With both poses equal in every row, blending shows no movement at any tick or fraction.
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(snapshot.m_previous.m_rows[row].NearlyEqual(snapshot.m_next.m_rows[row])) << row;
    EXPECT_FLOAT_EQ(snapshot.GetSpeed(), 0.0f);
}

TEST_F(TrafficRingTest, ALaneChangeFromTheFirstLaneGoesToTheSecond)
{
    TrafficScheduler scheduler;
    // The south side east of the crossing, westbound: two lanes, the section long enough.
    const RoadSection& section = m_network.GetSection(1);
    // The test reads lane 1 of this side as the target, so a single-lane section must end it here.
    ASSERT_GE(section.m_laneCount[1], 2);
    const RoadLane& first = section.GetLane(1, 0);
    TrafficAgent agent(9, 0);
    PlaceAgent(agent, first.GetPositionAt(0.9f), 18.0f);
    TrafficRouteFollower* const follower = scheduler.AddFollower(agent, first, false, true, true);
    ASSERT_NE(follower, nullptr);
    // The cooldown is cleared and the request set before the one Update whose result is checked.
    follower->m_laneChangeCooldown = 0.0f;
    follower->m_laneChangeRequest = 1;
    // PlaceAgent set the 18 m/s along +z, across this lane; the westbound lane needs it along -x.
    agent.GetSnapshot().m_velocity = {-18.0f, 0.0f, 0.0f, 0.0f};
    scheduler.Update(nullptr);
    // This guards the read of piece 0 against an empty route.
    ASSERT_GT(follower->GetRoute().GetPieceCount(), 0u);
    // Lanes are compared by address, so the route must point at the network's own lane and not at
    // a copy.
    EXPECT_EQ(follower->GetRoute().GetLanePiece(0).m_lane, &section.GetLane(1, 1)) << "side 1 was asked for";
    EXPECT_EQ(follower->m_indicatorSide, 2);
}

TEST(TrafficPopulationControls, InactiveEntryPointsLimitsAndDensities)
{
    EXPECT_EQ(TrafficCountProvidedVehicles(), 0u);
    EXPECT_FLOAT_EQ(TrafficGetEntryReach(), 4.0f);
    TrafficPopulation population;
    population.SetCategoryLimit(0, 40);
    // The requested 40 is cut to the maximum of 32.
    EXPECT_EQ(population.GetCategoryLimit(0), 32u);
    population.SetCategoryEnabled(0, true);
    // The spacing factor is the reciprocal of the density: 1 / 0.5 = 2. A density of 0 has no
    // reciprocal, so the next call leaves the factor at 2 and turns off the category enabled
    // above.
    population.SetCategoryDensity(0, 0.5f);
    population.SetCategoryDensity(0, 0.0f);
    EXPECT_FALSE(population.IsCategoryEnabled(0)) << "a density of 0 switches the category off";
    EXPECT_FLOAT_EQ(population.GetSpacingFactor(0), 2.0f) << "and keeps its factor";
}
