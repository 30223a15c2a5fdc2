// The pieces a pedestrian walks: straight segments and arcs, route nodes and their limits, the
// route's turning round, and the junction choice at a signalled crossing.
#include "ai/population/pedestrians/PedestrianPlanner.h"
#include "ai/population/pedestrians/PedestrianRoute.h"
#include "ai/population/roads/RoadNetworkFormat.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "tests/ai/population/pedestrians/PedestrianFixture.h"
#include "tests/ai/population/roads/RoadFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr Vector4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

// Wraps a shape in a pooled node that is walked forward from parameter 0. The node takes the shape
// over: when a route gives its nodes back, their shapes return to their pools as well.
PedestrianRouteNode* ShapeNode(PathShape* shape)
{
    PedestrianRouteNode* const node = PedestrianRouteNode::Create();
    node->Initialise(PedestrianRouteNode::EMode_Shape, shape, nullptr, true, 0.0f);
    return node;
}

PedestrianRouteNode* Segment(const Vector4& from, const Vector4& to)
{
    PathShapeStraight* const shape = PathShapeStraight::Create();
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a node.
    EXPECT_TRUE(shape->Initialise(from, to));
    return ShapeNode(shape);
}

// The radius is fixed at 1, so both ends have to lie 1 m from the centre. The flag chooses the
// side the centre is on and with it the way round.
PedestrianRouteNode* Arc(bool turning, const Vector4& from, const Vector4& to, const Vector4& centre)
{
    PathShapeArc* const shape = PathShapeArc::Create();
    EXPECT_TRUE(shape->Initialise(turning, 1.0f, from, to, centre));
    return ShapeNode(shape);
}

// The tests compare this count before and after, so a node or shape that was not given back shows
// as a difference, whatever else the pool holds.
int32_t InUse(uint32_t pool)
{
    return ObjectPool::Table().Descriptor(int(pool)).m_inUse;
}

using PedestrianRouteTest = PedestrianTest;
} // namespace

TEST_F(PedestrianRouteTest, AStraightSegmentAnswersItsNearestPointClampedToItsEnds)
{
    PathShapeStraight segment;
    ASSERT_TRUE(segment.Initialise(kOrigin, Vector4{10.0f, 0.0f, 0.0f, 1.0f}));
    struct Case
    {
        Vector4 m_point;
        float m_t;
        Vector4 m_nearest;
        float m_squared;
    };
    const Case cases[] = {{{13.0f, 0.0f, 2.0f, 1.0f}, 1.0f, {10.0f, 0.0f, 0.0f, 1.0f}, 13.0f},
                          {{-3.0f, 0.0f, 4.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f, 1.0f}, 25.0f},
                          {{4.0f, 0.0f, -1.0f, 1.0f}, 0.4f, {4.0f, 0.0f, 0.0f, 1.0f}, 1.0f}};
    for (const Case& c : cases)
    {
        // Starts at a value no squared distance can have, so an output left unwritten is noticed.
        float squared = -1.0f;
        Vector4 nearest;
        EXPECT_FLOAT_EQ(segment.FindNearestParameter(c.m_point, squared, nearest), c.m_t) << c.m_point.x;
        EXPECT_FLOAT_EQ(squared, c.m_squared) << c.m_point.x;
        EXPECT_FLOAT_EQ(nearest.x, c.m_nearest.x);
        EXPECT_FLOAT_EQ(nearest.z, c.m_nearest.z);
    }
    // The segment runs along +x and its side along +z; by the same quarter turn a walkway along +z
    // has its side along -x.
    const Vector4 side = segment.GetSideAt(0.5f);
    EXPECT_FLOAT_EQ(side.z, 1.0f) << "the side is the direction turned a quarter";
}

TEST_F(PedestrianRouteTest, ShapesWithCoincidingEndsOrNoLengthRefuseToInitialise)
{
    PathShapeStraight segment;
    EXPECT_FALSE(segment.Initialise(kOrigin, kOrigin));
    // A refusal leaves the kind untouched, so a shape that failed cannot be taken for a finished
    // one.
    EXPECT_EQ(segment.GetKind(), PathShape::kKindNew);
    PathShapeArc arc;
    EXPECT_FALSE(arc.Initialise(true, 1.0f, kOrigin, kOrigin, Vector4{1.0f, 0.0f, 0.0f, 1.0f}));
    // Ends apart but a radius of next to nothing: the length would be 0 and its inverse endless.
    EXPECT_FALSE(arc.Initialise(false, 0.0f, Vector4{0.0f, 0.0f, 1.0f, 1.0f}, Vector4{1.0f, 0.0f, 0.0f, 1.0f}, kOrigin));
    EXPECT_EQ(arc.GetKind(), PathShape::kKindNew);
    // The inverse stays 0 rather than becoming infinite, so nothing is left behind that would
    // spoil a later multiplication.
    EXPECT_FLOAT_EQ(arc.GetInverseLength(), 0.0f);
}

TEST_F(PedestrianRouteTest, AnArcRunsFromItsStartToItsEndWithTheCentreOnTheSideItsFlagSays)
{
    // A quarter circle of radius 1 round the origin from +z to +x, both ways round.
    const Vector4 start{0.0f, 0.0f, 1.0f, 1.0f};
    const Vector4 end{1.0f, 0.0f, 0.0f, 1.0f};
    for (const bool turning : {false, true})
    {
        PathShapeArc arc;
        ASSERT_TRUE(arc.Initialise(turning, 1.0f, start, end, kOrigin));
        // Without the flag the arc takes the short way, a quarter of the circle or about 1.57 m;
        // with it the remaining three quarters, about 4.71 m. Both join the same two ends.
        const float expected = turning ? 1.5f * 3.14159265f : 0.5f * 3.14159265f;
        EXPECT_NEAR(arc.GetLength(), expected, 0.02f) << turning;
        for (const float t : {0.0f, 0.5f, 1.0f})
        {
            const Vector4 p = arc.GetPositionAt(t);
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 1.0f, 1e-4f);
            // The centre is the origin, so p is also the vector from the centre to the point, and
            // a negative product means that the side points inward.
            const Vector4 side = arc.GetSideAt(t);
            // The side points to the centre exactly when the flag is set.
            EXPECT_EQ(side.Dot3(p) < 0.0f, turning) << t;
            // Walking ahead a little moves along the direction.
            const Vector4 next = arc.GetPositionAt(std::min(t + 0.01f, 1.0f));
            // At t = 1 the look-ahead is clamped to the same point, which leaves no movement to
            // compare with the direction.
            if (t < 1.0f)
            {
                EXPECT_GT(arc.GetDirectionAt(t).Dot3(next.Subtract(p)), 0.0f) << t;
            }
        }
        EXPECT_NEAR(arc.GetPositionAt(0.0f).z, 1.0f, 0.01f);
        EXPECT_NEAR(arc.GetPositionAt(1.0f).x, 1.0f, 0.01f);
        float squared = 0.0f;
        Vector4 nearest;
        // The point lies on the diagonal between the ends. On the short arc that is the middle,
        // 0.5. The long arc leaves this quarter out, and both its ends are equally far away
        // (squared distance 5), in which case the start is returned.
        const float t = arc.FindNearestParameter(Vector4{2.0f, 0.0f, 2.0f, 1.0f}, squared, nearest);
        EXPECT_NEAR(t, turning ? 0.0f : 0.5f, 0.02f) << "the nearer end off the arc";
        // All points of the arc are equally near to the centre, so no answer is better than
        // another; the test pins the one given.
        EXPECT_NEAR(arc.FindNearestParameter(kOrigin, squared, nearest), 1.0f, 0.01f) << "the centre reads as the end";
    }
}

TEST_F(PedestrianRouteTest, LimitsNarrowAroundTheWalkerAndFreeOnesNeverBlock)
{
    PedestrianRouteNode* const node = Segment(kOrigin, Vector4{10.0f, 0.0f, 0.0f, 1.0f});
    m_manager->GetCount(); // the pools are the manager's
    EXPECT_FALSE(node->WouldCrossLimit(0.5f, 1.0f)) << "±9.9 lie outside the piece";
    EXPECT_FALSE(node->WouldCrossLimit(0.5f, -1.0f));
    // The arguments are the blocked stretch, 0.7 to 0.8, and then the walker's own parameter, 0.5.
    // Which limit moves depends on the side of the walker the stretch lies on.
    node->NarrowLimits(0.7f, 0.8f, 0.5f, true);
    EXPECT_FLOAT_EQ(node->GetUpperLimit(), 0.7f) << "ahead: the upper limit drops to the blocked start";
    EXPECT_FLOAT_EQ(node->GetLowerLimit(), -9.9f);
    node->NarrowLimits(0.1f, 0.2f, 0.5f, true);
    EXPECT_FLOAT_EQ(node->GetLowerLimit(), 0.2f) << "behind: the lower limit rises to the blocked end";
    // A step of 0.3 would reach 0.8, past the upper limit of 0.7, while 0.1 reaches 0.6 and is
    // allowed. The step of -5 is cut to end at 0, which is still below the lower limit of 0.2.
    EXPECT_TRUE(node->WouldCrossLimit(0.5f, 0.3f));
    EXPECT_FALSE(node->WouldCrossLimit(0.5f, 0.1f));
    EXPECT_TRUE(node->WouldCrossLimit(0.5f, -5.0f)) << "the step is clamped, not ignored";
    // Frees both limits again, so that the 0.7 and 0.2 from above cannot hide the result of the
    // next narrowing.
    node->ResetLimits();
    node->NarrowLimits(0.4f, 0.9f, 0.5f, true);
    // The stretch reaches 0.4 ahead of the walker and 0.1 behind. Its start is already passed, so
    // the limit is set 0.05 ahead of the walker instead, at 0.55.
    EXPECT_FLOAT_EQ(node->GetUpperLimit(), 0.55f) << "covering the walker, mostly ahead";
    // This node never joined a route, so the test has to give it back itself.
    PedestrianRouteNode::Release(node);
}

TEST_F(PedestrianRouteTest, TurningRoundOffAShapeKeepsThePathBehindItInReverse)
{
    // The route lives in an inner scope, so its destructor has returned the nodes by the time the
    // count is compared.
    const uint32_t before = uint32_t(InUse(EObjectPool_PedestrianRouteNodes));
    {
        // A path node, then the node walked now: both stay, reversed, the current one first.
        PedestrianRoute route;
        PedestrianRouteNode* const path = PedestrianRouteNode::Create();
        path->Initialise(PedestrianRouteNode::EMode_Path, nullptr, nullptr, true, 0.6f);
        route.Reset(path);
        route.Append(Segment(kOrigin, Vector4{5.0f, 0.0f, 0.0f, 1.0f}));
        // Moves on to the segment, which leaves the path node behind the walker. That is the
        // difference from turning with a shape ahead, where the shape is dropped.
        route.Advance();
        PedestrianRouteNode* const current = route.Current();
        ASSERT_NE(current, path);
        route.TurnAroundRoute(0.3f);
        ASSERT_EQ(route.Count(), 2u);
        // The order is swapped from path, segment to segment, path, and the index goes back to 0:
        // the walker finishes the segment in reverse and then meets the path again.
        EXPECT_EQ(route.At(0), current);
        EXPECT_EQ(route.At(1), path);
        EXPECT_EQ(route.Index(), 0u);
        EXPECT_FLOAT_EQ(current->GetParameter(), 0.3f);
        EXPECT_FALSE(path->IsForward());
        EXPECT_FLOAT_EQ(path->GetParameter(), 1.0f) << "now walked backward from its end";
    }
    EXPECT_EQ(uint32_t(InUse(EObjectPool_PedestrianRouteNodes)), before) << "every node went back";
}

TEST_F(PedestrianRouteTest, ANodeAppendedToAFullRouteGoesBackToItsPool)
{
    const int32_t nodes = InUse(EObjectPool_PedestrianRouteNodes);
    const int32_t arcs = InUse(EObjectPool_PathShapeArcs);
    PedestrianRoute route;
    PedestrianRouteNode* const first = PedestrianRouteNode::Create();
    first->Initialise(PedestrianRouteNode::EMode_Path, nullptr, nullptr, true, 0.0f);
    route.Reset(first);
    // The five places are filled with two straights, an arc and two path nodes, because further
    // straights would make the route start again before it was full.
    route.Append(Segment(kOrigin, Vector4{1.0f, 0.0f, 0.0f, 1.0f}));
    route.Append(Arc(true, Vector4{1.0f, 0.0f, 0.0f, 1.0f}, Vector4{2.0f, 0.0f, 1.0f, 1.0f},
                     Vector4{1.0f, 0.0f, 1.0f, 1.0f}));
    route.Append(Segment(Vector4{2.0f, 0.0f, 1.0f, 1.0f}, Vector4{2.0f, 0.0f, 3.0f, 1.0f}));
    PedestrianRouteNode* const last = PedestrianRouteNode::Create();
    last->Initialise(PedestrianRouteNode::EMode_Path, nullptr, nullptr, true, 0.0f);
    EXPECT_TRUE(route.Append(last));
    ASSERT_EQ(route.Count(), 5u);
    // Just two straights are in the route, so the restart does not apply and the append is refused
    // for lack of room. A refused node has already been released; the caller must not use or
    // release it again.
    EXPECT_FALSE(route.Append(Segment(kOrigin, Vector4{0.0f, 0.0f, 1.0f, 1.0f}))) << "no room";
    EXPECT_EQ(route.Count(), 5u);
    EXPECT_EQ(InUse(EObjectPool_PedestrianRouteNodes), nodes + 5) << "the sixth went back";
    EXPECT_EQ(InUse(EObjectPool_PathShapeArcs), arcs + 1);
    // More than two straight segments: the route starts afresh.
    route.Clear();
    // Three straights are accepted; it is the fourth append that finds more than two and restarts.
    // It still returns true, so the return value does not tell a caller that the earlier nodes are
    // gone.
    for (int n = 0; n < 3; ++n)
        route.Append(Segment(kOrigin, Vector4{1.0f + float(n), 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(route.Append(Segment(kOrigin, Vector4{0.0f, 0.0f, 1.0f, 1.0f})));
    EXPECT_EQ(route.Count(), 1u);
    route.Clear();
    // The nodes dropped by the restart must be back too, not just the one that Clear returns.
    EXPECT_EQ(InUse(EObjectPool_PedestrianRouteNodes), nodes);
    EXPECT_EQ(InUse(EObjectPool_PathShapeArcs), arcs);
}

class PedestrianCrossingChoiceTest : public PedestrianTest
{
protected:
    // The network is relocated over this block's bytes, so the block is declared first and
    // outlives it.
    RoadBlock m_block{RoadNetworkWriter::Write(DemoRingTables())};
    RoadNetwork m_network;
};

TEST_F(PedestrianCrossingChoiceTest, AtARedOrAmberSignalWithNoPlainCrossingAContinuationIsTaken)
{
    std::string fault;
    ASSERT_TRUE(m_network.Relocate(m_block.Data(), m_block.Size(), fault)) << fault;
    // ChooseNextPiece is passed no network; the scope makes this one current until the test ends.
    CurrentNetworkScope current(&m_network);
    // A pavement end with a signalled crossing and no plain one.
    const RoadLinkRecord* path = nullptr;
    uint32_t end = 0;
    for (uint32_t p = 0; p < m_network.Count(ERoadTable_PedestrianPaths) && path == nullptr; ++p)
    {
        for (uint32_t e = 0; e < 2 && path == nullptr; ++e)
        {
            const RoadLinkRecord& candidate = m_network.GetPedestrianPath(p);
            // An end that also had a plain crossing would offer another way over the street, and
            // the answer at red would no longer have to be the continuation.
            if (candidate.m_signalledCrossing[e] != kNoCrossing && candidate.m_unsignalledCrossing[e] == kNoCrossing &&
                candidate.m_shape.GetSection().GetPedestrianSignal(e) != nullptr)
            {
                path = &candidate;
                end = e;
            }
        }
    }
    ASSERT_NE(path, nullptr) << "the demo ring has a signalled crossing";
    // The signal state lives in the network data, so the test casts the const away to switch the
    // light itself.
    uint32_t* const signal = const_cast<uint32_t*>(path->m_shape.GetSection().GetPedestrianSignal(end));
    // The reference packs more than an index; the mask keeps the index of the path that continues
    // from this end.
    const RoadLinkRecord& continuation =
        m_network.GetPedestrianPath(m_network.GetPathRef(path->m_firstRef[end]) & kPackedIndexMask);
    Pedestrian pedestrian;
    // The choice at end 1 is asked with end argument 0.
    const uint32_t asked = end == 1 ? 0 : 1;
    for (const uint32_t state : {ESignalState_Red, ESignalState_Amber})
    {
        *signal = state;
        // The choice may depend on a random draw, so it is asked repeatedly in each state. The
        // outputs are declared inside the loop so that an earlier answer cannot pass for a new
        // one.
        for (int draw = 0; draw < 8; ++draw)
        {
            const RoadLinkRecord* next = nullptr;
            bool forward = false;
            EXPECT_EQ(PedestrianPlanner::ChooseNextPiece(pedestrian, next, forward, path, asked),
                      EPedestrianDecision_Continue)
                << state;
            EXPECT_EQ(next, &continuation);
        }
    }
    *signal = ESignalState_Green;
    const RoadLinkRecord* next = nullptr;
    bool forward = false;
    EXPECT_EQ(PedestrianPlanner::ChooseNextPiece(pedestrian, next, forward, path, asked),
              EPedestrianDecision_CrossAtSignal);
    // Crossing leads to a different path in the same section, so the walker changes pavement but
    // not street.
    EXPECT_NE(next, path);
    EXPECT_EQ(&next->m_shape.GetSection(), &path->m_shape.GetSection()) << "the other pavement of the street";
}

TEST_F(PedestrianRouteTest, ATurnOnTheSpotLeadsBackOntoTheRouteInsideTheWalkway)
{
    // Walking +z at 0.5 m to the walkway's left (its side points along -x), then 0.1 m.
    for (const float across : {0.5f, 0.1f})
    {
        // The pedestrian keeps a pointer to this character, which ends with the loop body; it is
        // therefore released at the bottom of each pass.
        PlacedCharacter character;
        character.m_position = Vector4{-across, 0.0f, 10.0f, 1.0f};
        Pedestrian* const pedestrian =
            OnWalkway(character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 50.0f, 1.0f});
        PedestrianRouteNode* const walkway = pedestrian->GetRoute().Current();
        pedestrian->SetRouteRequest(EPedestrianRouteRequest_TurnOnSpot);
        // Planning consumes the request. It puts an arc in front and keeps the same walkway node
        // behind it, reversed.
        PedestrianPlanner::PlanRoute(*pedestrian, nullptr, true);
        EXPECT_EQ(pedestrian->GetRouteRequest(), EPedestrianRouteRequest_None);
        const PedestrianRoute& route = pedestrian->GetRoute();
        ASSERT_EQ(route.Count(), 2u) << across;
        ASSERT_TRUE(route.At(0)->IsArc());
        EXPECT_EQ(route.At(1), walkway);
        EXPECT_FALSE(walkway->IsForward()) << "the walkway is walked back";
        // The character stands 10 m along a 50 m walkway, and 10 / 50 = 0.2 is where the walk back
        // begins.
        EXPECT_NEAR(walkway->GetParameter(), 0.2f, 1e-4f);
        const Vector4 start = route.At(0)->GetPositionAt(0.0f);
        const Vector4 end = route.At(0)->GetPositionAt(1.0f);
        EXPECT_NEAR(start.x, -across, 0.02f) << "from the character";
        EXPECT_NEAR(start.z, 10.0f, 0.02f);
        // The walkway reaches 0.75 m to either side of its middle line. The character starts at
        // negative x, so a positive end means that the arc has crossed that line.
        EXPECT_LE(std::fabs(end.x), 0.75f + 0.02f) << "ends inside the walkway";
        EXPECT_GT(end.x, 0.0f) << "across the middle";
        EXPECT_GT(route.At(0)->GetDirectionAt(0.0f).z, 0.9f) << "it sets off the way it walked";
        EXPECT_LT(route.At(0)->GetDirectionAt(1.0f).z, -0.9f) << "and ends walking back";
        m_manager->ReleasePedestrian(pedestrian);
    }
}
