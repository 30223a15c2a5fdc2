// The handlers that give a pedestrian a new way: crossing the street, joining a pavement, facing
// its target, and the route requests its think raises.
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/pedestrians/PedestrianPlanner.h"
#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadRecords.h"
#include "characters/Character.h"
#include "core/maths/FastTrig.h"
#include "vehicle_use/weapons/TargetRef.h"

#include <cmath>
#include <cstddef>

namespace
{
constexpr float kReachSquared = PedestrianManagerService::kReachSquared;
constexpr float kReachHeight = PedestrianManagerService::kReachHeight;

// JoinPath casts the shape pointer of a box hit straight to its RoadLinkRecord, which holds only
// while the shape sits at offset 0.
static_assert(offsetof(RoadLinkRecord, m_shape) == 0, "a pavement's shape opens its record");

bool WithinCrossingReach(const Vector4& from, const Vector4& to)
{
    // Two separate limits: a point close by on the ground but too far above or below is refused,
    // and so is a level one too far off.
    return PedestrianShared::HorizontalSquared(from, to) <= kReachSquared && std::fabs(to.y - from.y) <= kReachHeight;
}

/// The other pavement of the section nearest the position, when the current path is one of its
/// two; null otherwise.
const RoadLinkRecord* OtherPavement(const Vector4& position, const RoadLinkRecord* current)
{
    // A pedestrian on a straight segment has no current path, so it cannot begin another crossing
    // until it is back on a path node.
    if (current == nullptr || RoadNetwork::Current().IsEmpty())
        return nullptr;
    const RoadQueryResult nearest = RoadNetwork::Current().FindNearestSection(position, true, true);
    if (nearest.m_section == nullptr || nearest.m_section->m_pedestrianPathCount != 2)
        return nullptr;
    const RoadLinkRecord& first = nearest.m_section->GetPedestrianPath(0);
    const RoadLinkRecord& second = nearest.m_section->GetPedestrianPath(1);
    // The pavements are told apart by address, so the current path has to be the network's own
    // record. If the nearest section is not the one being walked, neither address matches and the
    // answer is null.
    if (current == &first)
        return &second;
    return current == &second ? &first : nullptr;
}
} // namespace

TargetRef* Pedestrian::GetTarget() const
{
    TargetRef* target = nullptr;
    if (m_character != nullptr)
        m_character->GetAimReference(target);
    return target;
}

// The path record under the pedestrian, or null when the route is empty or its current node is a
// shape, such as the straight segment of a crossing.
const RoadLinkRecord* Pedestrian::CurrentPath() const
{
    const PedestrianRouteNode* const node = m_route.Current();
    return node != nullptr && node->GetMode() == PedestrianRouteNode::EMode_Path ? node->GetPath() : nullptr;
}

void Pedestrian::SayLine(int32_t category)
{
    if (PedestrianManagerService* const manager = PedestrianManagerService::Current())
        manager->SayLine(this, category);
}

/// A straight segment from the character to the point, then the path node at t.
static void WalkOnto(PedestrianRoute& route, const Vector4& from, const Vector4& point, const RoadLinkRecord& path,
                     float t, bool forward, bool straightFirst)
{
    // The old route goes first, so callers make all their checks before they come here; a refused
    // crossing leaves the route as it was.
    route.Clear();
    if (straightFirst)
    {
        PathShapeStraight* const segment = PathShapeStraight::Create();
        // The node is made only once the segment exists, so the one null test on the node below
        // covers both.
        PedestrianRouteNode* const node = segment != nullptr ? PedestrianRouteNode::Create() : nullptr;
        if (node != nullptr && segment->Initialise(from, point))
        {
            node->Initialise(PedestrianRouteNode::EMode_Shape, segment, nullptr, true, 0.0f);
            route.Append(node);
        }
        else
        {
            // Neither object has reached the route here, so both are given back, and either may be
            // null. The path node is still appended below, so the walk then starts directly on the
            // path.
            PathShape::Release(segment);
            PedestrianRouteNode::Release(node);
        }
    }
    if (PedestrianRouteNode* const node = PedestrianRouteNode::Create())
    {
        node->Initialise(PedestrianRouteNode::EMode_Path, nullptr, &path, forward, t);
        route.Append(node);
    }
}

// Crosses to the nearest point of the opposite pavement, unless that would bring the pedestrian
// nearer its target. With targetOnly a set target is required; without it a pedestrian with no
// target may cross as well. False leaves the route untouched.
bool Pedestrian::CrossRoad(bool targetOnly)
{
    const Vector4 position = GetTargetPosition();
    const RoadLinkRecord* const other = OtherPavement(position, CurrentPath());
    if (other == nullptr)
        return false;
    const PathNearest point = other->m_shape.FindNearestParameter(position);
    if (!WithinCrossingReach(position, point.m_point))
        return false;
    TargetRef* const target = GetTarget();
    if (target != nullptr && target->IsSet())
    {
        const Vector4 toward = target->GetSmoothedPosition().Subtract(position);
        // A positive dot product means the crossing leads toward the target. With the target at
        // (5, 0, 0) from here and the crossing point at (8, 0, 0) it is 40, so the pedestrian
        // stays; at a right angle it is 0 and the crossing goes ahead.
        if (toward.Dot3(point.m_point.Subtract(position)) > 0.0f)
            return false;
    }
    else if (targetOnly)
        return false;
    WalkOnto(m_route, position, point.m_point, *other, point.m_parameter, PedestrianPlanner::RandomBit(), true);
    // The route now opens with the straight segment, which is walked from parameter 0.
    m_routeParam = 0.0f;
    return true;
}

// Crosses to an end of the opposite pavement, where CrossRoad takes its nearest point. The end
// ahead is preferred, the one behind is the second choice, and with both barred nothing changes.
bool Pedestrian::CrossAtBlockEnd()
{
    const Vector4 position = GetTargetPosition();
    const PedestrianRouteNode* const node = m_route.Current();
    const RoadLinkRecord* const other = OtherPavement(position, CurrentPath());
    if (other == nullptr || node == nullptr)
        return false;
    const bool towardEnd = node->IsForward();
    // The sign follows the parameter and not the walk: a pedestrian going backward along the path
    // has its way ahead at -1.
    const bool aheadFree = !m_route.WouldCrossLimit(m_routeParam, towardEnd ? 1.0f : -1.0f);
    const bool behindFree = !m_route.WouldCrossLimit(m_routeParam, towardEnd ? -1.0f : 1.0f);
    if (!aheadFree && !behindFree)
        return false;
    // Going backward with the way ahead barred and the way behind free gives true, so t is 1. The
    // new path is then entered at 1 going forward, or at 0 going backward, with none of it left
    // ahead.
    const bool endOne = aheadFree ? towardEnd : !towardEnd;
    const float t = endOne ? 1.0f : 0.0f;
    const Vector4 point = other->m_shape.GetPositionAt(t);
    if (!WithinCrossingReach(position, point))
        return false;
    WalkOnto(m_route, position, point, *other, t, endOne, true);
    m_routeParam = 0.0f;
    return true;
}

// Puts the pedestrian onto a pavement from wherever it stands. The path comes from the manager's
// box search or from the nearest section, and the route is then laid from the position to the
// nearest point on it. Without a path the pedestrian is set to stand and the result is false; on
// an empty network the result is false and the gait is left alone.
bool Pedestrian::JoinPath(bool searchBox)
{
    const Vector4 position = GetTargetPosition();
    const RoadNetwork& network = RoadNetwork::Current();
    PedestrianManagerService* const manager = PedestrianManagerService::Current();
    if (network.IsEmpty())
        return false;
    const RoadQueryResult nearest = network.FindNearestSection(position, true, true);
    const RoadSection* const section = nearest.m_section;
    const RoadLinkRecord* path = nullptr;
    if (searchBox)
    {
        // The box search has no fallback: no section, a section measured by paths, no manager or
        // no hit all leave the path null.
        PedestrianBoxHit hit;
        if (section != nullptr && !section->HasFlag(ERoadSectionFlag_MeasureByPaths) && manager != nullptr &&
            manager->FindNearestPathInBox(position, hit))
            path = reinterpret_cast<const RoadLinkRecord*>(hit.m_shape);
    }
    else if (section != nullptr && section->m_pedestrianPathCount == 1)
        path = &section->GetPedestrianPath(0);
    else if (section != nullptr && section->m_pedestrianPathCount == 2)
        path = &section->GetPedestrianPath(PedestrianPlanner::RandomBit() ? 1 : 0);
    else
        path = network.FindNearestPedestrianPath(position).m_pedestrianPath;
    if (path == nullptr)
    {
        SetGait(EPedestrianGait_Stand, 1);
        return false;
    }
    PathNearest onPath = path->m_shape.FindNearestParameter(position);
    const RoadSection& pathSection = path->m_shape.GetSection();
    const bool keepsHeight = pathSection.HasFlag(ERoadSectionFlag_Pedestrians);
    // Sections flagged for pedestrians are judged by height alone, the others by horizontal
    // distance alone.
    auto withinReach = [&](const RoadSection& s, const Vector4& point) {
        return s.HasFlag(ERoadSectionFlag_Pedestrians)
                   ? std::fabs(point.y - position.y) <= kReachHeight
                   : PedestrianShared::HorizontalSquared(point, position) <= kReachSquared;
    };
    if (!withinReach(pathSection, onPath.m_point))
    {
        // The chosen path is out of reach, so the nearest one in the whole network replaces it. If
        // that is missing or out of reach too, the pedestrian is set to stand, yet the route is
        // still laid below and the result is true.
        const RoadQueryResult found = network.FindNearestPedestrianPath(position);
        if (found.m_pedestrianPath != nullptr)
        {
            path = found.m_pedestrianPath;
            onPath = path->m_shape.FindNearestParameter(position);
        }
        if (found.m_pedestrianPath == nullptr || !withinReach(path->m_shape.GetSection(), onPath.m_point))
            SetGait(EPedestrianGait_Stand, 1);
    }
    const Vector4 gap = onPath.m_point.Subtract(position);
    // Within one unit of the path the straight segment is left out. A gap of (0.6, 3, 0.6)
    // measures 0.72 on the ground, so no segment is made, but 9.72 with height, which needs one.
    const float distanceSquared = keepsHeight ? gap.Dot3(gap) : gap.x * gap.x + gap.z * gap.z;
    WalkOnto(m_route, position, onPath.m_point, *path, onPath.m_parameter, PedestrianPlanner::RandomBit(),
             distanceSquared > 1.0f);
    // The first node may be the segment or the path node, so the start is read from the node
    // itself. It is 0 when no node could be made.
    m_routeParam = m_route.Current() != nullptr ? m_route.Current()->GetParameter() : 0.0f;
    // The bit is cleared only once a route has been laid; the early returns leave it set.
    SetEventWord(uint16_t(m_events & ~EPedestrianEvent_Joined));
    return true;
}

// Stands and turns toward the target; without a set target it falls back to reaction 0.
void Pedestrian::FaceTarget()
{
    TargetRef* const target = GetTarget();
    if (target == nullptr || !target->IsSet())
    {
        React(0, 0);
        return;
    }
    SetGait(EPedestrianGait_Stand, 1);
    const Vector4 offset = target->GetSmoothedPosition().Subtract(GetTargetPosition());
    const float length = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    // A target straight above, below or on the spot has no horizontal direction, so the old
    // heading stays and nothing is divided by zero.
    if (length > 0.0f)
        m_heading = ApproxAtan2(offset.x / length, offset.z / length);
}

// --- Route requests -------------------------------------------------------------------------

void Pedestrian::PlanWith(const RoadLinkRecord* next, bool forward)
{
    PedestrianPlanner::PlanRoute(*this, next, forward);
}

// Answers the request held in m_routeRequest. A case that breaks out of the switch ends with the
// request cleared to None, while one that returns leaves its value standing. In a vehicle the
// request simply waits.
void Pedestrian::HandleRouteRequest()
{
    if (m_character != nullptr && m_character->GetCurrentVehicle() != nullptr)
        return;
    const RoadLinkRecord* next = nullptr;
    bool forward = true;
    switch (m_routeRequest)
    {
    case EPedestrianRouteRequest_PlanAhead:
        if (PedestrianPlanner::ChooseNextPiece(*this, next, forward, nullptr, 2) != EPedestrianDecision_DeadEnd)
        {
            // Only the fact that a way exists is kept; next and forward are dropped here.
            // Returning skips the reset at the end, so Decided stays.
            m_routeRequest = EPedestrianRouteRequest_Decided;
            return;
        }
        // PlanRoute receives the pedestrian itself, so the request is set before the call; it is
        // cleared again at the end of this method.
        m_routeRequest = EPedestrianRouteRequest_TurnOnSpot;
        PlanWith(nullptr, true);
        break;
    case EPedestrianRouteRequest_BoxedIn:
    {
        PedestrianManagerService* const manager = PedestrianManagerService::Current();
        if (manager != nullptr && m_state != EPedestrianState_Stand && manager->IsNearPedestrianPath(GetTargetPosition()))
            React(35, 0);
        // Returns without the reset, so this method leaves the request standing whether or not
        // reaction 35 was raised.
        return;
    }
    case EPedestrianRouteRequest_EndReached:
    {
        // Read before the route advances, so that the signal below belongs to the section being
        // left.
        const RoadLinkRecord* const path = CurrentPath();
        switch (PedestrianPlanner::ChooseNextPiece(*this, next, forward, nullptr, 2))
        {
        case EPedestrianDecision_DeadEnd:
            m_routeRequest = EPedestrianRouteRequest_TurnOnSpot;
            PlanWith(nullptr, true);
            break;
        case EPedestrianDecision_Continue:
            m_routeRequest = EPedestrianRouteRequest_Continue;
            // Planning comes before Advance, which then steps on and gives the parameter to go on
            // from.
            PlanWith(next, forward);
            m_routeParam = m_route.Advance();
            break;
        case EPedestrianDecision_Advance:
            // Nothing is planned in this case; the route is just stepped on.
            m_routeParam = m_route.Advance();
            break;
        case EPedestrianDecision_CrossAtSignal:
            // The signal is picked by the end that was reached: a parameter of 0.97 gives signal 1
            // and 0.02 gives signal 0. It has to be read before Advance overwrites m_routeParam.
            if (path != nullptr)
                m_crossingSignal = path->m_shape.GetSection().GetPedestrianSignal(m_routeParam > 0.5f ? 1 : 0);
            m_state = EPedestrianState_Stroll;
            m_routeRequest = EPedestrianRouteRequest_CrossAtSignal;
            PlanWith(next, forward);
            m_routeParam = m_route.Advance();
            break;
        case EPedestrianDecision_ShapeEnd:
            // The whole word is compared: Joined alone raises nothing, while Joined with another
            // bit, or an empty word, brings reaction 12.
            if (m_events != EPedestrianEvent_Joined)
                React(12, 0);
            break;
        default:
            break;
        }
        break;
    }
    default:
        // Decided and None come through here too and keep their value.
        return;
    }
    m_routeRequest = EPedestrianRouteRequest_None;
}
