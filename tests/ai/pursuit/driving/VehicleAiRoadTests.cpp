// The vehicle AI on the demo ring's roads. The proxy kind: a waypoint the AI moves along its road
// path without physics, back to the road the straight way, arriving at its order's destination and
// stopping at the end of its path. Traffic following: the lanes of the road path go to the
// vehicle's route follower.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "ai/pursuit/navigation/RoadPlanner.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/ai/pursuit/driving/RingPlanning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
/// Sections of the ring: south-west, south-east, east, north, west.
constexpr uint32_t kSouthEast = 1;
constexpr uint32_t kEast = 2;
/// The ring's centre line lies this far from the middle on every side.
constexpr float kRingHalfSize = 424.0f;
constexpr float kRecordSpeed = 20.0f;
// Nine tenths of the record's speed, 18 m/s, is the pace the tests expect of the waypoint. At 120
// steps a second that makes 0.15 m a step.
constexpr float kProxySpeed = 0.9f * kRecordSpeed;

// The ring is measured as a square about the origin, so the larger of |x| and |z| tells which side
// is near. At (430, -200) the larger is 430 and the offset is 6 m. Heights play no part.
float RingOffset(const Vector4& at)
{
    return std::fabs(std::max(std::fabs(at.x), std::fabs(at.z)) - kRingHalfSize);
}

class VehicleAiRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which may then meet an m_ai
        // that was never made; resetting an empty pointer does nothing.
        std::string fault;
        ASSERT_TRUE(m_ring.Make(fault)) << fault;
        // The record is bound to a waypoint instead of a character, which is what makes this AI a
        // proxy.
        m_record.BindProxy(&m_waypoint);
        m_record.m_speed = kRecordSpeed;
        m_ai = std::make_unique<VehicleAi>();
        m_ai->Initialise(&m_record, m_ring.Shared());
    }
    void TearDown() override
    {
        // The AI was initialised with the ring's shared parts, so it goes before the ring is
        // released.
        m_ai.reset();
        m_ring.Release();
    }

    const RoadSection& Section(uint32_t n) const { return m_ring.Section(n); }
    /// The south-east section's eastbound lane (of the section's own direction).
    const RoadLane& EastboundLane() const { return Section(kSouthEast).GetLane(0, 0); }
    Vector4 Position() const { return m_waypoint.GetPositionValue(); }
    float Speed() const { return m_waypoint.GetSpeed(); }
    // Flags 1, 2 and 3 together; flag 0 is not looked at.
    bool ReadyFlags() const { return m_waypoint.GetFlag(1) && m_waypoint.GetFlag(2) && m_waypoint.GetFlag(3); }
    // Planning is off unless asked for, so a test that lays its road path by hand is stepped along
    // that path.
    void Step(bool plan = false) { m_ai->Update(plan, false, false, false); }

    RingPlanning m_ring;
    PoliceWaypoint m_waypoint;
    AiControlRecord m_record;
    // Declared last and so destroyed first, before the record and the waypoint it was given.
    std::unique_ptr<VehicleAi> m_ai;
};
} // namespace

TEST_F(VehicleAiRoadTest, AlongItsLaneItStepsASpeedAHundredAndTwentiethAndStopsAtThePathsEnd)
{
    const RoadLane& lane = EastboundLane();
    // The span ends at 0.5 and the waypoint starts at 0.45, so the end is near enough to be
    // reached within the test.
    m_ai->GetRoadPathForTest().Append(RoadSpan::Between(&Section(kSouthEast), &lane, 0.2f, 0.5f));
    m_waypoint.SetPosition(lane.GetPositionAt(0.45f));
    // A quarter turn: headings run from north (+z) toward east (+x).
    m_waypoint.SetHeading(1.5707964f);

    const Vector4 before = Position();
    Step();
    const Vector4 moved = Position().Subtract(before);
    EXPECT_NEAR(moved.x, kProxySpeed / 120.0f, 0.01f) << "east along the lane";
    EXPECT_NEAR(moved.z, 0.0f, 0.01f);
    EXPECT_NEAR(Speed(), kProxySpeed, 1e-3f);
    EXPECT_TRUE(m_waypoint.GetFlag(2)) << "facing along its lane";
    EXPECT_TRUE(m_waypoint.GetFlag(3)) << "far from the section's end";
    const VehicleAi::Carrot& carrot = m_ai->GetCarrot();
    EXPECT_NEAR(carrot.m_x, Position().x + kProxySpeed * 0.5f, 1e-3f) << "half a second ahead";
    EXPECT_NEAR(carrot.m_speed, kProxySpeed, 1e-3f);

    // 0.06 of the section (about 30 m) to the span's end at 0.5, and a little over.
    const float endX = Section(kSouthEast).GetPositionAt(0.5f).x;
    // The step already made above is counted. About 30 m at 0.15 m a step is some 200 steps, so
    // the limit of 400 only ends the loop if the path is never emptied.
    int steps = 1;
    while (m_ai->GetRoadPath().GetCount() > 0 && steps < 400)
    {
        Step();
        ++steps;
    }
    ASSERT_EQ(m_ai->GetRoadPath().GetCount(), 0u) << "the path ran out and was emptied";
    // The stop comes 0.01 of the section's length beyond the span's end, not on it.
    EXPECT_NEAR(Position().x, endX + 0.01f * Section(kSouthEast).m_length, 0.2f) << "stopped just past its end";
    // A stopped proxy carries the no-heading value instead of its last direction along the lane.
    EXPECT_FLOAT_EQ(m_waypoint.GetHeading(), PursuitOrder::kNoHeading);
    EXPECT_FLOAT_EQ(Speed(), 0.0f);
    EXPECT_TRUE(ReadyFlags());
}

TEST_F(VehicleAiRoadTest, OffItsLaneItGoesStraightBackTurningAtMostItsLimitAndIsNotReady)
{
    const RoadLane& lane = EastboundLane();
    // The span runs on to 0.9 so that its end stays out of reach: the 121 steps at most made here
    // cover only about 18 m.
    m_ai->GetRoadPathForTest().Append(RoadSpan::Between(&Section(kSouthEast), &lane, 0.2f, 0.9f));
    const Vector4 onLane = lane.GetPositionAt(0.5f);
    // 10 m north of the lane, facing east.
    m_waypoint.SetPosition(Vector4{onLane.x, onLane.y, onLane.z + 10.0f, 1.0f});
    m_waypoint.SetHeading(1.5707964f);
    const float before = Position().z;
    Step();
    // The move is a full 0.15 m south although the waypoint still faces almost due east: off its
    // lane, the place does not wait for the heading.
    EXPECT_NEAR(before - Position().z, kProxySpeed / 120.0f, 0.02f) << "straight toward the lane";
    // The limit grows with speed: 18 × 0.00065449846 is about 0.0118 rad in this step. The heading
    // increases because south lies clockwise from east.
    EXPECT_NEAR(m_waypoint.GetHeading(), 1.5707964f + kProxySpeed * 0.00065449846f, 1e-4f)
        << "turned toward the lane by its limit only";
    EXPECT_FALSE(m_waypoint.GetFlag(2));
    EXPECT_FALSE(m_waypoint.GetFlag(3));
    // One second of steps is 18 m of travel, more than the 10 m to the lane. The loop ends as soon
    // as flag 2 says the waypoint is aligned again.
    for (int i = 0; i < 120 && m_waypoint.GetFlag(2) == false; ++i)
        Step();
    EXPECT_TRUE(m_waypoint.GetFlag(2)) << "back on its lane within a second, facing along it";
    EXPECT_LT(std::fabs(Position().z - onLane.z), 0.7f);
}

TEST_F(VehicleAiRoadTest, APlannedProxyRoundsTheCornerOnTheRoadAndArrivesAtItsTarget)
{
    AiPursuitTargetRef target;
    // The target lies on the centre line of the east side, so the route has to leave the
    // south-east section and go round a corner.
    target.SetPoint(Vector4{kRingHalfSize, 0.0f, -200.0f, 1.0f});
    RingPlanning::Pursue(*m_ai, target);
    m_waypoint.SetPosition(EastboundLane().GetPositionAt(0.5f));
    m_waypoint.SetHeading(1.5707964f);

    // One planning step has to be enough to leave a path, which the next lines read without
    // stepping again.
    Step(true);
    ASSERT_GT(m_ai->GetRoadPath().GetCount(), 0u);
    EXPECT_EQ(m_ai->GetRoadPath().GetSpan(m_ai->GetRoadPath().GetCount() - 1).m_section, &Section(kEast));
    float worstOffset = 0.0f;
    int steps = 0;
    for (; steps < 120 * 60 && m_record.m_arrived == 0; ++steps)
    {
        // Planning is asked for on steps 49, 99, 149 and so on; the steps between only follow. New
        // plans must therefore not disturb the progress along the road.
        Step(steps % 50 == 49);
        // The worst offset over the whole drive is kept, so a short cut across the corner shows
        // even if the end is right.
        worstOffset = std::max(worstOffset, RingOffset(Position()));
        ASSERT_TRUE(std::isfinite(Position().x));
    }
    ASSERT_EQ(m_record.m_arrived, 1) << "arrived within a minute";
    // Some 250 m east, round the corner and 200 m north at 18 m/s: about 27 s.
    EXPECT_GT(steps, 120 * 22);
    // 27 s is 3240 steps; the window of 2640 to 3840 leaves five seconds either way.
    EXPECT_LT(steps, 120 * 32);
    EXPECT_LT(worstOffset, 12.0f) << "on the ring all the way";
    EXPECT_NEAR(Position().x, kRingHalfSize, 0.01f) << "placed on the destination";
    EXPECT_NEAR(Position().z, -200.0f, 0.01f);
    EXPECT_FLOAT_EQ(Speed(), 0.0f) << "with the point's velocity";
    EXPECT_TRUE(ReadyFlags());
}

namespace
{
/// A car standing still where it is put.
class StandingCar final : public LeastVehicleBody
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHeading() const override { return m_heading; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;
};

// Answers the given car as its current vehicle, so an AI bound to the character finds the car to
// drive. The car is not owned and must outlive the driver.
class SeatedDriver final : public IdleCharacter
{
public:
    explicit SeatedDriver(VehicleBody* vehicle) : m_vehicle(vehicle) {}
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    VehicleBody* m_vehicle;
};
} // namespace

TEST_F(VehicleAiRoadTest, FollowingTrafficTheRoadPathsLanesAndTurnsBecomeTheFollowersRoute)
{
    // This test builds its own AI and record and takes only the ring from the fixture, whose AI is
    // bound to a waypoint.
    StandingCar car;
    car.m_position = EastboundLane().GetPositionAt(0.5f);
    car.m_heading = 1.5707964f;
    SeatedDriver driver(&car);
    TrafficRouteFollower follower;
    AiControlRecord record;
    record.BindCharacter(&driver);
    // The follow switch and the follower go into the record together, before the AI is initialised
    // with it.
    record.m_trafficFollow = 1;
    record.m_trafficAgent = &follower;
    VehicleAi ai;
    ai.Initialise(&record, m_ring.Shared());
    AiPursuitTargetRef target;
    target.SetPoint(Vector4{kRingHalfSize, 0.0f, -200.0f, 1.0f});
    RingPlanning::Pursue(ai, target);

    ai.Update(true, false, false, false);
    // A path request may still be raised after the planning update. Up to ten updates without
    // planning give it time to be answered.
    for (int i = 0; i < 10 && ai.GetRoadPath().IsRequestRaised(); ++i)
        ai.Update(false, false, false, false);
    // Two spans at least are needed for the route to hold a turn between lanes.
    ASSERT_GT(ai.GetRoadPath().GetCount(), 1u);
    const RoadRoute& route = follower.GetRoute();
    ASSERT_GE(route.GetPieceCount(), 3u) << "a lane, the turn and the next lane at least";
    ASSERT_EQ(route.GetPieceKind(0), RoadRoute::EPieceKind_Lane);
    EXPECT_EQ(route.GetLanePiece(0).m_lane, &EastboundLane()) << "it goes on along its own lane";
    EXPECT_FALSE(route.GetLanePiece(0).m_reversed);
    uint32_t lanes = 0;
    for (uint32_t i = 0; i < route.GetPieceCount(); ++i)
    {
        if (route.GetPieceKind(i) == RoadRoute::EPieceKind_Lane)
        {
            ++lanes;
            continue;
        }
        // Every turn leads from the lane before it into the lane after it.
        ASSERT_LT(i + 1, route.GetPieceCount()) << "the route never ends on a turn";
        // Piece i - 1 exists because piece 0 was asserted to be a lane, so a turn is met at index
        // 1 at the earliest.
        const LaneConnection* turn = route.GetConnectionPiece(i).m_connection;
        EXPECT_EQ(&turn->GetSourceLane(), route.GetLanePiece(i - 1).m_lane);
        EXPECT_EQ(&turn->GetTargetLane(), route.GetLanePiece(i + 1).m_lane);
    }
    EXPECT_LE(lanes, 5u);
    // With piece 0 a lane and piece 1 the turn, piece 2 is the first lane after the corner.
    EXPECT_EQ(&route.GetLanePiece(2).m_lane->GetSection(), &Section(kEast)) << "then north up the east side";
}
