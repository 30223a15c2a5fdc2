/*
 * Decides where a walking pedestrian goes when a piece of its route runs out, and builds the
 * pieces that lead there. ChooseNextPiece reads the current node and the junction data and reports
 * a decision, with the next path and the sense to walk it in. PlanRoute acts on the request stored
 * on the pedestrian. For a continuation or crossing the connecting straights and arcs are appended
 * first and the next path node last; a turn on the spot goes in front of the reversed route
 * instead. Nodes and shapes pass into the route's ownership as they are added.
 */
#include "ai/population/pedestrians/PedestrianPlanner.h"

#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadRecords.h"
#include "characters/Character.h"

#include <algorithm>
#include <cmath>

namespace
{
// Without a manager a linear congruential generator kept in this function answers instead.
uint32_t NextRandom()
{
    PedestrianManagerService* const manager = PedestrianManagerService::Current();
    static uint32_t s_state = 0x2545F491u;
    if (manager != nullptr)
        return manager->NextRandom();
    // The state wraps at 2^32, and the low bits of such a generator repeat soonest: bit 0 merely
    // alternates. Dropping the lowest eight keeps RandomBit from flipping in strict turn.
    s_state = s_state * 1664525u + 1013904223u;
    return s_state >> 8;
}

/// The path a packed reference names, and whether it is walked forward (it names the start).
const RoadLinkRecord& Resolve(uint16_t reference, bool& forward)
{
    forward = (reference & kPackedEndBit) == 0;
    return RoadNetwork::Current().GetPedestrianPath(reference & kPackedIndexMask);
}

/// p + s·d = q + u·e in the ground plane; false for parallel lines.
bool IntersectLines(const Vector4& p, const Vector4& d, const Vector4& q, const Vector4& e, float& s, float& u)
{
    return IntersectLinePair2D(q.Subtract(p), d, e, s, u);
}

// The parameter begins at the end the walk enters by: 0 forward, 1 backward. The result is null if
// no node could be created.
PedestrianRouteNode* NewPathNode(const RoadLinkRecord& path, bool forward)
{
    PedestrianRouteNode* const node = PedestrianRouteNode::Create();
    if (node != nullptr)
        node->Initialise(PedestrianRouteNode::EMode_Path, nullptr, &path, forward, forward ? 0.0f : 1.0f);
    return node;
}

/// The node on the next path, walked from its start in the sense given; without one (or without a
/// route to add it to) the pedestrian stands.
PedestrianRouteNode* NextPathNode(Pedestrian& pedestrian, const RoadLinkRecord& next, bool forward)
{
    PedestrianRouteNode* const node = NewPathNode(next, forward);
    if (node != nullptr && pedestrian.GetRoute().Current() != nullptr)
        return node;
    // The node has not joined the route, so it must be given back here. Release accepts null,
    // which covers both failures.
    PedestrianRouteNode::Release(node);
    pedestrian.React(1, 0);
    return nullptr;
}

/// Appends a shape node on the shape; a shape that refused to initialise goes back to its pool.
void AppendShape(PedestrianRoute& route, PathShape* shape, bool initialised)
{
    if (shape == nullptr)
        return;
    PedestrianRouteNode* const node = initialised ? PedestrianRouteNode::Create() : nullptr;
    if (node == nullptr)
    {
        // No node holds the shape yet, so nothing else would release it.
        PathShape::Release(shape);
        return;
    }
    node->Initialise(PedestrianRouteNode::EMode_Shape, shape, nullptr, true, 0.0f);
    // Append takes the node over even when the route is full, in which case it releases it, so
    // there is nothing to free here.
    route.Append(node);
}

void AppendStraight(PedestrianRoute& route, const Vector4& from, const Vector4& to)
{
    // Initialise is reached only with a segment in hand; AppendShape ignores a null one, and the
    // route then merely lacks this piece.
    PathShapeStraight* const segment = PathShapeStraight::Create();
    AppendShape(route, segment, segment != nullptr && segment->Initialise(from, to));
}

void AppendArc(PedestrianRoute& route, bool turning, float radius, const Vector4& from, const Vector4& to,
               const Vector4& centre)
{
    PathShapeArc* const arc = PathShapeArc::Create();
    AppendShape(route, arc, arc != nullptr && arc->Initialise(turning, radius, from, to, centre));
}

// Turns with a half circle across the walkway, starting at the target position, and then has the
// route walked back. The signed distance from the walked line picks the way to swing: toward the
// line and on past it if the width allows.
void PlanTurnOnTheSpot(Pedestrian& pedestrian)
{
    PedestrianRoute& route = pedestrian.GetRoute();
    PedestrianRouteNode* const node = route.Current();
    if (node == nullptr)
        return;
    const Vector4 position = pedestrian.GetTargetPosition();
    float squared = 0.0f;
    Vector4 nearest;
    const float t = node->FindNearestParameter(position, squared, nearest);
    const Vector4 side = node->GetWalkingSide(t);
    const float across = side.Dot3(position.Subtract(nearest));
    const bool onSide = across > 0.0f;
    // A turn of 1 m across from near the middle of the walkway would end beyond its far edge: it
    // ends on that edge instead.
    const float width = std::min(1.0f, Pedestrian::kMaxLateralOffset + std::fabs(across));
    // The same step leads from the position to the centre and from the centre to the end. With the
    // pedestrian 0.3 to the side and a width of 1, the centre lies at -0.2 and the end at -0.7.
    const Vector4 half = side.Scale3(onSide ? -0.5f * width : 0.5f * width);
    Vector4 centre = position.Add3(half);
    Vector4 end = centre.Add3(half);
    centre.w = end.w = 1.0f;
    PathShapeArc* const arc = PathShapeArc::Create();
    if (arc == nullptr)
    {
        pedestrian.React(1, 0);
        return;
    }
    PedestrianRouteNode* const turn = PedestrianRouteNode::Create();
    // The flag is true when the centre lies on the walking side, the same meaning it has in
    // PlanContinuation.
    if (turn == nullptr || !arc->Initialise(!onSide, 0.5f * width, position, end, centre))
    {
        // Arc and node are not joined until turn->Initialise below, so each has to be released by
        // itself.
        PathShape::Release(arc);
        if (turn == nullptr)
            pedestrian.React(1, 0);
        PedestrianRouteNode::Release(turn);
        return;
    }
    turn->Initialise(PedestrianRouteNode::EMode_Shape, arc, nullptr, true, 0.0f);
    // The turn becomes the first piece and the node walked until now resumes at t after it. The
    // route parameter then restarts at 0, where the arc begins.
    route.ReverseFrom(turn, t);
    pedestrian.SetRouteParameter(0.0f);
}

/// The pieces from the end of the current node onto the next path: straight on, a tight corner
/// round the kerb's own corner, or a corner rounded 1 m inside the walking lines.
void PlanContinuation(Pedestrian& pedestrian, const RoadLinkRecord& next, bool forward)
{
    PedestrianRoute& route = pedestrian.GetRoute();
    const PedestrianRouteNode* const current = route.Current();
    PedestrianRouteNode* const node = NextPathNode(pedestrian, next, forward);
    if (node == nullptr)
        return;
    // Read what is needed from current before appending anything: Append may clear the route,
    // which releases this node. A non-null node above also proves that the route has a current
    // one.
    const float endT = current->IsForward() ? 1.0f : 0.0f;
    const Vector4 k = current->GetEndPoint(current->IsForward() ? 1 : 0);
    const Vector4 h = current->GetWalkingDirection(endT);
    const Vector4 l = current->GetWalkingSide(endT);
    const float startT = forward ? 0.0f : 1.0f;
    const Vector4 f = node->GetEndPoint(forward ? 0 : 1);
    const Vector4 e = node->GetWalkingDirection(startT);
    const Vector4 m = node->GetWalkingSide(startT);

    const Vector4 gap = f.Subtract(k);
    // No corner is built when the directions lie within about 26 degrees of parallel (cosine above
    // 0.9), the same or opposite way, or when the ends are within about 3 mm.
    if (std::fabs(e.Dot3(h)) > 0.9f || gap.Dot3(gap) < 1.0e-5f)
    {
        AppendStraight(route, k, f);
        route.Append(node);
        return;
    }
    // The turn bends to the walking side if the next direction leans that way. p1 and p2 move both
    // walking lines one side vector toward the inside of the bend.
    const bool turning = l.Dot3(e) > 0.0f;
    Vector4 p1 = turning ? k.Add3(l) : k.Subtract(l);
    Vector4 p2 = turning ? f.Add3(m) : f.Subtract(m);
    p1.w = p2.w = 1.0f;

    bool tight = false;
    if (current->GetMode() == PedestrianRouteNode::EMode_Path && current->GetPath() != nullptr)
    {
        float offset = current->GetPath()->m_shape.GetStartSideways();
        if (current->IsForward())
            offset = -offset;
        const RoadSection& section = current->GetPath()->m_shape.GetSection();
        // The offset's sign has to agree with the bend: positive with turning, negative without.
        // Zero is not tight.
        tight = ((offset > 0.0f && turning) || (offset < 0.0f && !turning)) &&
                section.m_adjacencyBCount[current->IsForward() ? 1 : 0] < 3;
    }
    float s = 0.0f;
    float u = 0.0f;
    if (tight && IntersectLines(k, l, f, m, s, u))
    {
        // Lines drawn sideways from k and f meet at the centre, so a single arc joins the two ends
        // without straights. If they are parallel the rounded corner below is tried.
        Vector4 centre = k.Add3(l.Scale3(s));
        centre.w = 1.0f;
        const Vector4 radius = centre.Subtract(k);
        AppendArc(route, turning, std::sqrt(radius.x * radius.x + radius.z * radius.z), k, f, centre);
    }
    else if (IntersectLines(p1, h, p2, e, s, u))
    {
        // In x and z: k (0, 0) heading (0, 1) and f (-3, 3) heading (-1, 0) give p1 (-1, 0) and p2
        // (-3, 2), so s = 2 and u = -2. The centre is (-1, 2) and the arc runs from a (0, 2) to b
        // (-1, 3), with a straight before and after it. A negative u means b comes before f.
        Vector4 centre = p1.Add3(h.Scale3(s));
        Vector4 a = k.Add3(h.Scale3(s));
        Vector4 b = f.Add3(e.Scale3(u));
        centre.w = a.w = b.w = 1.0f;
        if (s >= 1.0e-5f)
            AppendStraight(route, k, a);
        AppendArc(route, turning, 1.0f, a, b, centre);
        if (u <= -1.0e-5f)
            AppendStraight(route, b, f);
    }
    else
        AppendStraight(route, k, f);
    route.Append(node);
}

void PlanCrossing(Pedestrian& pedestrian, const RoadLinkRecord& next, bool forward)
{
    PedestrianRoute& route = pedestrian.GetRoute();
    const PedestrianRouteNode* const current = route.Current();
    PedestrianRouteNode* const node = NextPathNode(pedestrian, next, forward);
    if (node == nullptr)
        return;
    // A crossing is one straight whatever the angle. Both end points are read before the append,
    // which may release current.
    AppendStraight(route, current->GetEndPoint(current->IsForward() ? 1 : 0), node->GetEndPoint(forward ? 0 : 1));
    route.Append(node);
}
} // namespace

namespace PedestrianPlanner
{
bool RandomBit()
{
    return (NextRandom() & 1u) != 0;
}

// The order of the tests is the priority: a limit ahead on the piece, then a piece already queued,
// then a crossing, then the path references.
int32_t ChooseNextPiece(Pedestrian& pedestrian, const RoadLinkRecord*& next, bool& forward,
                        const RoadLinkRecord* path, uint32_t end)
{
    next = nullptr;
    forward = true;
    uint32_t walkEnd = end == 0 ? 1 : 0;
    if (path == nullptr)
    {
        if (end != 2)
            return EPedestrianDecision_DeadEnd;
        const PedestrianRoute& route = pedestrian.GetRoute();
        const PedestrianRouteNode* const node = route.Current();
        if (node == nullptr)
            return EPedestrianDecision_DeadEnd;
        const float t = pedestrian.GetRouteParameter();
        // A step of 1 spans the whole parameter range, so a limit anywhere ahead counts. Arcs are
        // not asked, as ConstrainByHazard leaves them without limits.
        if (!node->IsArc() && route.WouldCrossLimit(t, node->IsForward() ? 1.0f : -1.0f))
            return EPedestrianDecision_DeadEnd;
        if (route.HasNext())
            return EPedestrianDecision_Advance;
        if (node->GetMode() != PedestrianRouteNode::EMode_Path || node->GetPath() == nullptr)
            return EPedestrianDecision_ShapeEnd;
        path = node->GetPath();
        walkEnd = node->IsForward() ? 1 : 0;
    }
    const RoadNetwork& network = RoadNetwork::Current();
    const uint16_t plain = path->m_unsignalledCrossing[walkEnd];
    const uint16_t signalled = path->m_signalledCrossing[walkEnd];
    const uint32_t* const signal = path->m_shape.GetSection().GetPedestrianSignal(walkEnd);
    const bool open = signalled != kNoCrossing && signal != nullptr && *signal == ESignalState_Green;
    if (plain == kNoCrossing && !open)
    {
        const uint32_t count = path->m_refCount[walkEnd];
        if (count == 0)
            return EPedestrianDecision_DeadEnd;
        // The count is at least 1 here, so the remainder is defined. A first reference of 40 and a
        // count of 3 pick from 40 to 42.
        const uint16_t reference = network.GetPathRef(path->m_firstRef[walkEnd] + NextRandom() % count);
        next = &Resolve(reference, forward);
        return EPedestrianDecision_Continue;
    }
    // With both crossings usable a random bit picks one; otherwise the usable one is taken.
    const bool viaSignal = open && (plain == kNoCrossing || RandomBit());
    const PedestrianCrossing& crossing = network.GetCrossing(viaSignal ? signalled : plain);
    next = &Resolve(crossing.m_otherSide, forward);
    return viaSignal ? EPedestrianDecision_CrossAtSignal : EPedestrianDecision_Continue;
}

void PlanRoute(Pedestrian& pedestrian, const RoadLinkRecord* next, bool forward)
{
    switch (pedestrian.GetRouteRequest())
    {
    case EPedestrianRouteRequest_TurnOnSpot:
        PlanTurnOnTheSpot(pedestrian);
        break;
    case EPedestrianRouteRequest_Continue:
        if (next != nullptr)
            PlanContinuation(pedestrian, *next, forward);
        break;
    case EPedestrianRouteRequest_CrossAtSignal:
        if (next != nullptr)
            PlanCrossing(pedestrian, *next, forward);
        break;
    default:
        break;
    }
    // Cleared even if next was null or a piece could not be made, so a request is tried once and
    // not repeated.
    pedestrian.SetRouteRequest(EPedestrianRouteRequest_None);
}
} // namespace PedestrianPlanner
