// Routes of lanes and turns over the demo ring: positions, frames and nearest parameters along the
// whole, and the turns' curves.
#include "ai/population/roads/RoadRoute.h"
#include "tests/ai/population/roads/RoadFixture.h"

#include <cmath>

namespace
{
// Each test gets a fresh road network built from the demo ring's tables and made current for as
// long as the test runs. The tests fetch lanes from it and string them into routes.
class RingRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes the test body be skipped, so a network that failed to
        // load is not walked by the tests.
        std::string fault;
        ASSERT_TRUE(m_network.Relocate(m_block.Data(), m_block.Size(), fault)) << fault;
    }

    const RoadLane& Lane(uint32_t section, uint32_t direction, uint32_t n) const
    {
        return m_network.GetSection(section).GetLane(direction, n);
    }

    // The network is set up over this block's bytes, so the block is declared first and destroyed
    // last.
    RoadBlock m_block{RoadNetworkWriter::Write(DemoRingTables())};
    RoadNetwork m_network;
    // Declared after the network whose address it takes. Members go in reverse order, so the scope
    // ends while the network still exists.
    CurrentNetworkScope m_current{&m_network};
};

void ExpectSamePoint(const Vector4& a, const Vector4& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 0.01f) << what;
    EXPECT_NEAR(a.y, b.y, 0.01f) << what;
    EXPECT_NEAR(a.z, b.z, 0.01f) << what;
}
} // namespace

TEST_F(RingRouteTest, AReversedLaneRunsFromItsEndAndTheRouteExtrapolatesBeforeItsStart)
{
    // This lane spans x = -96 to x = 400, 496 m. Appended reversed, the route starts at x = 400
    // and runs to x = -96.
    const RoadLane& lane = Lane(1, 1, 0);
    RoadRoute route;
    route.AppendLane(lane, true);
    EXPECT_FLOAT_EQ(route.GetLength(), 496.0f);
    for (const float t : {0.1f, 0.5f, 0.9f})
        ExpectSamePoint(route.GetPositionAt(t), lane.GetPositionAt(1.0f - t), "reversed: the lane at 1 - t");
    // Direction 1 drives west: the reversed lane's forward points from its end to its start.
    const RoadFrame frame = route.GetFrameAt(0.5f);
    EXPECT_NEAR(frame.m_forward.x, -1.0f, 1e-5f);
    // Reversing a lane turns its forward round but must leave up alone, otherwise whatever follows
    // the route would be upside down.
    EXPECT_NEAR(frame.m_up.y, 1.0f, 1e-5f) << "up is not negated";
    // t = -0.1 lies 0.1 L before the start, along the start direction.
    const Vector4 before = route.GetPositionAt(-0.1f);
    ExpectSamePoint(before, {400.0f + 49.6f, -0.15f, -422.5f, 1.0f}, "before the start");
    ExpectSamePoint(route.GetPositionAt(1.1f), {-96.0f - 49.6f, -0.15f, -422.5f, 1.0f}, "past the end");
    float distance = 0.0f;
    Vector4 point;
    // The route starts at x = 400, so x = 300 is 100 m along it: 100 / 496, about 0.202. An
    // unreversed lane would answer about 0.798.
    EXPECT_NEAR(route.FindNearestParameter({300.0f, 0.0f, -420.0f, 1.0f}, distance, point), 100.0f / 496.0f, 1e-4f);
}

TEST_F(RingRouteTest, ARouteThroughTheCrossingJoinsItsPiecesAndTimesTheTurnsApproach)
{
    RoadRoute route;
    // This lane ends at x = -104 and the one beyond the crossing starts at x = -96. The turn is
    // appended between them, because pieces are joined in the order they are given.
    const RoadLane& sw = Lane(0, 0, 0);
    route.AppendLane(sw, false);
    route.AppendConnection(sw.GetConnection(0));
    route.AppendLane(sw.GetConnection(0).GetTargetLane(), false);
    ASSERT_EQ(route.GetPieceCount(), 3u);
    // West of the crossing the lane lies 2 m off the centre line, east of it 1.5 m: the turn over the
    // crossing bends half a metre across its 8 m.
    const float turn = sw.GetConnection(0).GetLength();
    // The turn covers 8 m along and 0.5 m across: sqrt(64 + 0.25) is about 8.02.
    EXPECT_NEAR(turn, 8.02f, 0.01f);
    const float length = 296.0f + turn + 496.0f;
    EXPECT_NEAR(route.GetLength(), length, 0.01f);
    // Route parameters are fractions of the whole length: about 300 m of 800 m, or 0.375, which is
    // the middle of piece 1.
    const float halfWay = (296.0f + 0.5f * turn) / length;
    ExpectSamePoint(route.GetPositionAt(halfWay), {-100.0f, -0.15f, -425.75f, 1.0f}, "half way over");
    EXPECT_EQ(route.GetPieceIndexAt(halfWay), 1u);
    EXPECT_NEAR(route.GetPieceParameterAt(halfWay), 0.5f, 1e-3f);
    float distance = 0.0f;
    Vector4 point;
    // x = 0 is 96 m into the last lane, so the lengths of the two pieces before it are added to
    // those 96 m.
    EXPECT_NEAR(route.FindNearestParameter({0.0f, 0.0f, -427.0f, 1.0f}, distance, point), (296.0f + turn + 96.0f) / length,
                1e-4f);
    // The distance handed back is squared: 1.5 m to the side and 0.15 m in height give 2.2725.
    EXPECT_NEAR(distance, 1.5f * 1.5f + 0.15f * 0.15f, 1e-3f);

    // Within 30 m before the turn its approach timer runs; 40 m before it stops.
    route.UpdateConnectionTimers(0.5f, 270.0f / length);
    route.UpdateConnectionTimers(0.5f, 280.0f / length);
    EXPECT_FLOAT_EQ(route.GetConnectionPiece(1).m_approachTimer, 1.0f);
    EXPECT_EQ(route.GetConnectionPiece(1).m_updated, 1u);
    // 256 m is 40 m before the turn, outside the 30 m, so the time gathered is cleared and not
    // merely paused.
    route.UpdateConnectionTimers(0.5f, 256.0f / length);
    EXPECT_FLOAT_EQ(route.GetConnectionPiece(1).m_approachTimer, 0.0f);

    RoadRoute copy;
    copy.Assign(route);
    // With the first lane gone the turn becomes piece 0 and the length falls by that lane's 296 m.
    // The original must keep its three pieces.
    copy.DropFirst();
    EXPECT_NEAR(copy.GetLength(), turn + 496.0f, 0.01f);
    EXPECT_EQ(copy.GetPieceKind(0), RoadRoute::EPieceKind_Connection);
    EXPECT_EQ(route.GetPieceCount(), 3u) << "the copy has its own pieces";
}

TEST_F(RingRouteTest, ARouteHoldsSixteenLanesAndSixteenTurnsAndDroppingItsOnlyPieceEmptiesIt)
{
    RoadRoute route;
    // The same lane is appended over and over. Only the room for lanes matters here, not whether
    // the pieces join up.
    for (uint32_t i = 0; i < 17; ++i)
        route.AppendLane(Lane(2, 0, 0), false);
    EXPECT_EQ(route.GetPieceCount(), 16u) << "a 17th lane is ignored";
    EXPECT_FALSE(route.HasRoomForLane());
    EXPECT_TRUE(route.HasRoomForConnection());
    // Lanes and turns have separate room, so a route full of lanes still takes a turn: 16 + 1
    // pieces.
    route.AppendConnection(Lane(2, 0, 0).GetConnection(0));
    EXPECT_EQ(route.GetPieceCount(), 17u) << "turns are still taken";

    RoadRoute single;
    single.AppendLane(Lane(0, 0, 0), false);
    single.DropFirst();
    // An empty route has length 0, and its inverse is given as 0 so that no infinity gets into
    // later sums. The piece parameter falls back to the middle, 0.5.
    EXPECT_EQ(single.GetLength(), 0.0f);
    EXPECT_EQ(single.GetInverseLength(), 0.0f);
    EXPECT_EQ(single.GetPieceParameterAt(0.3f), 0.5f);
    float distance = 0.0f;
    Vector4 point;
    EXPECT_EQ(single.FindNearestParameter({1.0f, 2.0f, 3.0f, 1.0f}, distance, point), 0.0f);
    // This is the largest finite float, so a caller comparing routes by distance finds every real
    // road nearer than an empty route.
    EXPECT_EQ(distance, 3.4028235e38f);
}

TEST_F(RingRouteTest, ACornerTurnIsACurveBetweenItsLanesEnds)
{
    const RoadLane& outer = Lane(1, 0, 1);
    // The piece is built straight from the connection, without a route around it, so its curve is
    // tested alone.
    const ConnectionRoutePiece corner(&outer.GetConnection(0));
    ExpectSamePoint(corner.GetEndPoint(0), outer.GetPositionAt(1.0f), "from the source lane's end");
    ExpectSamePoint(corner.GetEndPoint(1), corner.m_connection->GetTargetLane().GetPositionAt(0.0f),
                    "to the target lane's start");
    EXPECT_NEAR(corner.GetEndDirection(0).x, 1.0f, 1e-3f) << "leaving east";
    EXPECT_NEAR(corner.GetEndDirection(1).z, 1.0f, 1e-3f) << "arriving north";
    // A point taken from the curve at 0.5 must be found again near 0.5. The search is approximate,
    // hence the tolerance of 0.02.
    const Vector4 middle = corner.GetPositionAt(0.5f);
    float distance = 0.0f;
    Vector4 point;
    EXPECT_NEAR(corner.FindNearestParameter(middle, distance, point), 0.5f, 0.02f);
    EXPECT_LT(distance, 0.01f);
}

TEST(ConnectionPieceGeometry, ADegenerateTurnAnswersItsSampleAndAZeroLengthHasNoInverse)
{
    // A turn from a lane's end back to the same point, its control points there too, of length 0.
    RoadNetworkTables tables = DemoRingTables();
    // The tables are changed before they are written, so the target lane and the length go through
    // the normal writing and loading. The control points are patched afterwards, once the lane's
    // end is known.
    LaneConnection& turn = tables.m_connections[0];
    const uint32_t lane = turn.m_sourceLane;
    turn.m_targetLane = uint16_t(lane);
    turn.m_flags = (1u << 24) | (1u << 25);
    turn.m_lengthBits = 0;
    RoadBlock block(RoadNetworkWriter::Write(tables));
    RoadNetwork network;
    std::string fault;
    ASSERT_TRUE(network.Relocate(block.Data(), block.Size(), fault)) << fault;
    CurrentNetworkScope current(&network);
    const Vector4 end = network.GetLane(lane).GetPositionAt(1.0f);
    // The network hands out connections as const, so the cast is needed to place the turn's first
    // control point on the lane's end.
    RoadNetworkWriter::PackPosition(end, const_cast<LaneConnection&>(network.GetConnection(0)).m_packed);
    LaneConnection& stored = const_cast<LaneConnection&>(network.GetConnection(0));
    const Vector4 first = stored.GetFirstControlPoint();
    stored.m_secondDx = 0;
    stored.m_secondDz = 0;
    // Heights are stored in hundredths of a metre. The value comes from the first point as it
    // reads back after packing, not from the lane's end, so both points agree despite the
    // rounding.
    stored.m_secondY = int16_t(std::trunc(first.y * 100.0f));
    const ConnectionRoutePiece piece(&stored);
    float distance = 0.0f;
    Vector4 point;
    // Every sample lies on the one point: the answer is the nearest sample itself, not a projection.
    const float t = piece.FindNearestParameter({end.x + 3.0f, end.y, end.z + 4.0f, 1.0f}, distance, point);
    // The samples stand at sixths of the curve, so t times 6 must come out as a whole number.
    EXPECT_NEAR(t * 6.0f, std::round(t * 6.0f), 1e-4f) << t;
    const Vector4 sample = piece.GetPositionAt(t);
    EXPECT_EQ(point.x, sample.x);
    EXPECT_EQ(point.z, sample.z);
    // The query is 3 m and 4 m off the point: 9 + 16 = 25, again a squared distance.
    EXPECT_NEAR(distance, 25.0f, 0.01f);
    EXPECT_EQ(piece.GetLength(), 0.0f);
    EXPECT_EQ(piece.GetInverseLength(), 0.0f) << "no infinite inverse for a turn of no length";
}
