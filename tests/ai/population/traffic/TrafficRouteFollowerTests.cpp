// The route follower on the demo ring's network: which way it turns at a lane's end, when it
// extends its route, when it counts as off route, the indicators before a turn and the horn.
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/// The demo ring with a third turn at the end of the first lane that has two: a right turn into a
/// lane none of its turns leads to.
RoadNetworkTables RingWithThreeTurns()
{
    RoadNetworkTables tables = DemoRingTables();
    for (RoadLane& lane : tables.m_lanes)
    {
        // Only a lane with exactly two turns will do, and the break below ends the search at the
        // first one.
        if (lane.m_connectionCount != 2)
            continue;
        // A lane's turns lie side by side in the table, so the new one must go right behind the
        // two present: with the first at entry 4, it becomes entry 6.
        const uint32_t at = lane.m_firstConnection + 2u;
        LaneConnection turn = tables.m_connections[lane.m_firstConnection];
        const uint16_t taken[2] = {turn.m_targetLane, tables.m_connections[at - 1].m_targetLane};
        for (uint16_t target = 0; target < tables.m_lanes.size(); ++target)
        {
            // The target must differ from both others, since holding a target lane is meant to
            // close one turn only.
            if (target != taken[0] && target != taken[1] && &tables.m_lanes[target] != &lane)
            {
                turn.m_targetLane = target;
                break;
            }
        }
        // Keeps bits 24 to 27 of the copied turn, sets bit 28 and clears all the others.
        turn.m_flags = (turn.m_flags & 0x0F000000u) | (1u << 28);
        // Entries from the insertion point on move up by one, so lanes whose turns start there
        // must follow: with the point at 6, a start of 6 becomes 7 and a start of 3 stays.
        for (RoadLane& other : tables.m_lanes)
            if (&other != &lane && other.m_firstConnection >= at)
                ++other.m_firstConnection;
        // These are turn indices as well; without the same shift they would name the turn before
        // the one meant.
        for (uint16_t& related : tables.m_related)
            if (related >= at)
                ++related;
        tables.m_connections.insert(tables.m_connections.begin() + at, turn);
        lane.m_connectionCount = 3;
        break;
    }
    return tables;
}

// Holds the three-turn ring, the nearby sections and one agent with its follower. Tests pick a
// lane with FindLane, put agent and follower on it with PlaceOnLane, then drive the follower
// directly, without a population or scheduler.
class TrafficRouteFollowerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_held.IsReady()) << m_held.GetFault(); }
    // The fixture owns the sections it created, and GoogleTest builds a new fixture for each test,
    // so they are destroyed once per creation.
    void TearDown() override { DestroyNearbySections(m_sections); }

    /// A lane with at least `connections` turns at its end, and (when asked)
    /// one of them turning with an indicator; null when the ring has none.
    const RoadLane* FindLane(uint32_t connections, float longerThan, bool indicatedTurn) const
    {
        for (uint32_t i = 0; i < m_network.GetLaneCount(); ++i)
        {
            const RoadLane& lane = m_network.GetLane(i);
            if (lane.GetConnectionCount() < connections || lane.GetSection().m_length <= longerThan)
                continue;
            if (!indicatedTurn || IndicatedTurn(lane) != nullptr)
                return &lane;
        }
        return nullptr;
    }

    static const LaneConnection* IndicatedTurn(const RoadLane& lane)
    {
        for (uint32_t n = 0; n < lane.GetConnectionCount(); ++n)
        {
            // Sides 0 and 1 stand for the two lamp groups; a higher value counts as no indicator.
            if (lane.GetConnection(n).GetIndicatorSide() < 2)
                return &lane.GetConnection(n);
        }
        return nullptr;
    }

    /// The agent stands at the lane's parameter, on the way towards its turns.
    void PlaceOnLane(const RoadLane& lane, float along)
    {
        // The turns may lie at either end of the lane. If they lie at its start, the parameter
        // runs backwards: 0.99 along the way is then t = 0.01.
        m_forward = lane.GetConnection(0).GetSourceEnd() != 0;
        const float t = m_forward ? along : 1.0f - along;
        RoadFrame frame = lane.m_shape.GetFrameAt(t);
        if (!m_forward)
        {
            // Turning two axes and keeping up is a half turn about the vertical, so the frame
            // keeps its handedness.
            frame.m_forward = frame.m_forward.Negate3();
            frame.m_side = frame.m_side.Negate3();
        }
        m_agent.Initialise(nullptr, nullptr, lane.GetPositionAt(t), frame.m_side, frame.m_up, frame.m_forward,
                           Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false, false, true);
        m_follower.InitOnLane(m_agent, lane, m_forward, true, true, true);
    }

    HeldRoadNetwork m_held{RingWithThreeTurns()};
    // Refers into m_held, so it must be declared after it.
    RoadNetwork& m_network = m_held.Get();
    NearbyRoadSections* m_sections = CreateNearbyRoadSections(200.0f, 58.0f);
    TrafficAgent m_agent{91, 0};
    TrafficRouteFollower m_follower;
    bool m_forward = true;
};

TEST_F(TrafficRouteFollowerTest, AtALanesEndTheTurnsToHeldLanesAreLeftOutUnlessAllAre)
{
    const RoadLane* const lane = FindLane(3, 0.0f, false);
    ASSERT_NE(lane, nullptr) << "the ring has no lane with three turns";
    struct Case
    {
        const char* m_name;
        bool m_held[3];
        bool m_expectChosen[3];
    };
    const Case cases[] = {
        {"one held", {true, false, false}, {false, true, true}},
        {"all held", {true, true, true}, {true, true, true}},
    };
    for (const Case& c : cases)
    {
        for (uint32_t n = 0; n < 3; ++n)
        {
            // A reference on the target lane is what makes it held. The loop at the end releases
            // the same lanes, so the next case starts with none.
            if (c.m_held[n])
                m_sections->AddLaneReference(lane->GetConnection(n).GetTargetLane());
        }
        std::map<const LaneConnection*, int> chosen;
        constexpr int kExtensions = 400;
        for (int i = 0; i < kExtensions; ++i)
        {
            PlaceOnLane(*lane, 0.99f);
            m_follower.ExtendRoute(m_sections);
            const RoadRoute& route = m_follower.GetRoute();
            ASSERT_GE(route.GetPieceCount(), 2u) << c.m_name;
            // The extended route may begin with the lane or already with the turn, so both places
            // are accepted.
            const uint32_t turn = route.GetPieceKind(0) == RoadRoute::EPieceKind_Connection ? 0 : 1;
            ASSERT_EQ(route.GetPieceKind(turn), RoadRoute::EPieceKind_Connection) << c.m_name;
            // Counted by address, which works because the route points at the network's own turn,
            // the same object the lane returns below.
            ++chosen[route.GetConnectionPiece(turn).m_connection];
        }
        const int open = c.m_expectChosen[0] + c.m_expectChosen[1] + c.m_expectChosen[2];
        for (uint32_t n = 0; n < 3; ++n)
        {
            // A turn that was never chosen is missing from the map, and the lookup then yields 0.
            const int count = chosen[&lane->GetConnection(n)];
            if (!c.m_expectChosen[n])
            {
                EXPECT_EQ(count, 0) << c.m_name << " turn " << n;
                continue;
            }
            // Uniform: each open turn near its share, well within chance.
            const int share = kExtensions / open;
            // With two open turns the share is 200, so 151 to 249 pass; with three it is 133, so
            // 100 to 165 pass.
            EXPECT_GT(count, share * 3 / 4) << c.m_name << " turn " << n;
            EXPECT_LT(count, share * 5 / 4) << c.m_name << " turn " << n;
        }
        for (uint32_t n = 0; n < 3; ++n)
        {
            if (c.m_held[n])
                m_sections->ReleaseLaneReference(lane->GetConnection(n).GetTargetLane());
        }
    }
}

TEST_F(TrafficRouteFollowerTest, TheRouteGrowsOnlyWhileLessThanThirtyMetresLieAhead)
{
    const RoadLane* const lane = FindLane(3, 60.0f, false);
    ASSERT_NE(lane, nullptr);
    const float length = lane->GetSection().m_length;
    struct Case
    {
        float m_ahead;
        bool m_extends;
    };
    for (const Case c : {Case{20.0f, true}, Case{29.0f, true}, Case{31.0f, false}, Case{40.0f, false}})
    {
        PlaceOnLane(*lane, 0.5f);
        // The parameter is a fraction of the whole route: 20 m ahead on a 100 m route is 0.8. The
        // lane is longer than 60 m, so even 40 m ahead stays above 0.
        m_follower.SetParameter(1.0f - c.m_ahead / m_follower.GetRouteLength());
        m_follower.ExtendRoute(m_sections);
        EXPECT_EQ(m_follower.GetRoute().GetPieceCount() > 1, c.m_extends) << c.m_ahead << " m ahead of " << length;
        if (c.m_extends)
        {
            // The distance ahead must grow by just the length added. If 100 m become 150 m, 20 m
            // ahead become 70 m, so the parameter has to drop from 0.8 to about 0.53.
            EXPECT_NEAR((1.0f - m_follower.GetParameter()) * m_follower.GetRouteLength() - c.m_ahead,
                        m_follower.GetRouteLength() - length, 0.5f)
                << "the agent keeps its place along the longer route";
        }
    }
}

TEST_F(TrafficRouteFollowerTest, SeventeenMetresOffTheRouteFlagsTheAgentUnlessTheRouteWasJustRebuilt)
{
    const RoadLane* const lane = FindLane(3, 60.0f, false);
    ASSERT_NE(lane, nullptr);
    struct Case
    {
        float m_aside;
        bool m_rebuilt;
        bool m_offRoute;
    };
    for (const Case c : {Case{15.0f, false, false}, Case{17.0f, false, true}, Case{17.0f, true, false}})
    {
        PlaceOnLane(*lane, 0.5f);
        if (c.m_rebuilt)
            m_follower.RebuildRoute(*lane, !m_forward);
        Matrix44& pose = m_agent.GetSnapshot().m_current;
        // Row 3 is the position and row 0 the side axis, so the car shifts straight sideways while
        // the route stays where it was.
        pose.m_rows[3] = pose.m_rows[3].Add3(pose.m_rows[0].Scale3(c.m_aside));
        for (int step = 0; step < TrafficRouteFollower::kAdvanceSteps; ++step)
            m_follower.Advance();
        EXPECT_EQ(m_agent.IsOffRoute(), c.m_offRoute) << c.m_aside << " m aside, rebuilt " << c.m_rebuilt;
    }
}

TEST_F(TrafficRouteFollowerTest, ATurnNinetyMetresAheadBlinksItsSideEveryThreeTenthsAndOneAHundredAndFiftyAwayDoesNot)
{
    const RoadLane* const lane = FindLane(1, 160.0f, true);
    ASSERT_NE(lane, nullptr) << "the ring has no long lane ending in a turn";
    const LaneConnection& turn = *IndicatedTurn(*lane);
    const bool group1 = turn.GetIndicatorSide() == 0;
    for (const float distance : {90.0f, 150.0f})
    {
        PlaceOnLane(*lane, 0.0f);
        // The route is put together by hand because ExtendRoute picks among the turns by chance
        // and might take one without an indicator.
        RoadRoute& route = m_follower.GetRoute();
        route.AppendConnection(turn);
        route.AppendLane(turn.GetTargetLane(), turn.GetTargetEnd() != 0);
        // Set after the appends, as the parameter is relative to the full length: a 200 m lane in
        // a 300 m route, 90 m before the turn, gives 110 / 300.
        m_follower.SetParameter((route.GetPiece(0).GetLength() - distance) / route.GetLength());
        const EntitySnapshot& lamps = m_agent.GetSnapshot();
        // Steps of 0.125 s: the flasher toggles once more than 0.3 s have gathered, every third.
        std::string seen;
        for (int step = 0; step < 9; ++step)
        {
            m_follower.UpdateIndicators(0.125f);
            const uint8_t on = group1 ? lamps.m_indicator1 : lamps.m_indicator2;
            const uint8_t other = group1 ? lamps.m_indicator2 : lamps.m_indicator1;
            seen += on != 0 ? '1' : '0';
            EXPECT_EQ(other, 0);
        }
        // The gathered time reaches 0.375 s at step 3 and starts again from zero, so the lamp is
        // lit for steps 3 to 5, dark for 6 to 8 and lit at 9. Carrying the rest over would toggle
        // it at step 5 already.
        EXPECT_EQ(seen, distance < 100.0f ? "001110001" : "000000000") << distance << " m ahead";
    }
}

TEST_F(TrafficRouteFollowerTest, TheHornSoundsOnceTheAgentHasStoodEightSecondsBehindANearObstacle)
{
    const RoadLane* const lane = FindLane(3, 0.0f, false);
    ASSERT_NE(lane, nullptr);
    struct Case
    {
        bool m_obstacle;
        bool m_near;
        int m_firstSounding;
    };
    // Half-second steps: the stuck time passes 8 s at the seventeenth.
    for (const Case c : {Case{true, true, 17}, Case{true, false, -1}, Case{false, true, -1}})
    {
        PlaceOnLane(*lane, 0.5f);
        int first = -1;
        // Sixteen steps make exactly 8 s, which is not yet enough; the seventeenth makes 8.5 s.
        // The 24 steps cover 12 s, so a silent case has had ample time to sound.
        for (int step = 1; step <= 24 && first < 0; ++step)
        {
            m_follower.UpdateHorn(0.5f, c.m_obstacle, c.m_near);
            if (m_follower.GetHornValue() > 0.0f)
                first = step;
        }
        EXPECT_EQ(first, c.m_firstSounding) << "obstacle " << c.m_obstacle << ", near " << c.m_near;
    }
}
} // namespace
