/*
 * Plans a vehicle's road path in two steps. Replan keeps the current path, writes a new one at
 * once, or stores two start spans and two goal spans and raises a request. UpdateRoute then takes
 * the request down and turns the stored spans into a path, by search toward a target or by random
 * continuation without one. Bind has to come first, as both steps give up without a planner.
 */
#include "ai/pursuit/navigation/RoadRoutePlan.h"

#include <cmath>

namespace
{
constexpr float kEndReach = 20.0f;
// Cosine of 45 degrees, the widest angle at which a facing still counts as along or against the
// road.
constexpr float kFacing = 0.70710677f;

/// A window end within 20 m of a section end moves to that end.
float SnapToEnd(float t, float edge)
{
    if (t <= edge)
        return 0.0f;
    if (t >= 1.0f - edge)
        return 1.0f;
    return t;
}
} // namespace

void RoadRoutePlan::Bind(RoadPlanner* planner, SearchNodePool<RoadSpan>* pool)
{
    m_planner = planner;
    m_search.Bind(planner, pool);
}

void RoadRoutePlan::Append(const RoadSpan& span)
{
    if (m_count < kMaxSpans)
        m_spans[m_count++] = span;
}

void RoadRoutePlan::Clear()
{
    m_count = 0;
    m_cursor = 0;
}

void RoadRoutePlan::DropPassed()
{
    if (m_cursor == 0)
        return;
    // The cursor can stand past the end after UpdateRoute has removed spans, so the drop is capped
    // to keep the unsigned count from wrapping.
    const uint32_t drop = m_cursor < m_count ? m_cursor : m_count;
    for (uint32_t i = drop; i < m_count; ++i)
        m_spans[i - drop] = m_spans[i];
    m_count -= drop;
    m_cursor = 0;
}

void RoadRoutePlan::Window(const RoadSection& section, float t, float q, bool freshStart, float& low, float& high)
{
    low = 0.0f;
    high = 1.0f;
    const float length = section.m_length;
    // Written as a negated test so that a NaN length also returns here; a zero length must not
    // reach the divisions below.
    if (!freshStart || !(length > 0.0f))
        return;
    // q is a squared distance in metres. With length 200, t 0.5 and q 16 the margin is (4 + 2.5) /
    // 200 = 0.0325, giving 0.4675 to 0.5325. With t 0.1 the low end, 0.0675, is inside the edge of
    // 0.1 and becomes 0.
    const float margin = (std::sqrt(q > 0.0f ? q : 0.0f) + 2.5f) / length;
    const float edge = kEndReach / length;
    low = SnapToEnd(t - margin < 0.0f ? 0.0f : t - margin, edge);
    high = SnapToEnd(t + margin > 1.0f ? 1.0f : t + margin, edge);
}

RoadRoutePlan::StartPlace RoadRoutePlan::PlaceStart(const RoadReplanRequest& request, const RoadSection& section,
                                                    const RoadQueryResult& own)
{
    StartPlace place;
    place.m_t = own.m_parameter;
    if (request.m_laneMode)
    {
        PathNearest nearest;
        place.m_lane = section.FindNearestLane(request.m_start, nearest, place.m_laneDirection);
        // Along a lane the lane's own parameter counts; when no lane is found the centre line's
        // value stays.
        if (place.m_lane != nullptr)
            place.m_t = nearest.m_parameter;
    }
    Window(section, place.m_t, own.m_distanceSquared, request.m_freshStart, place.m_low, place.m_high);
    return place;
}

uint32_t RoadRoutePlan::StartWays(const RoadReplanRequest& request, const RoadSection& section, const StartPlace& place)
{
    // A lane settles the direction, whatever the vehicle's facing or speed.
    if (place.m_lane != nullptr)
        return place.m_laneDirection == 0 ? 1u : 2u;
    if (request.m_noSharpTurns || (request.m_facing && request.m_speed > 15.0f))
    {
        const RoadFrame frame = section.GetFrameAt(place.m_t);
        // Only x and z enter the product, so slope is left out. Between the two limits the vehicle
        // stands across the road and both ways stay open.
        const float dot = frame.m_forward.x * request.m_forward.x + frame.m_forward.z * request.m_forward.z;
        if (dot < -kFacing)
            return 2;
        if (dot > kFacing)
            return 1;
    }
    return 3;
}

void RoadRoutePlan::SetStarts(const RoadSection& section, const StartPlace& place, uint32_t ways)
{
    RoadSpan forward = RoadSpan::Between(&section, place.m_lane, place.m_low, place.m_high);
    // Between marks a span with equal ends as reversed, so the direction is set outright in case
    // the window has no width.
    forward.m_reversed = 0;
    RoadSpan reversed = RoadSpan::Between(&section, place.m_lane, place.m_high, place.m_low);
    reversed.m_reversed = 1;
    // Both slots get filled: a single way is stored twice, while 3 gives reversed in slot 0 and
    // forward in slot 1. Wandering relies on slot 1.
    m_starts[0] = ways == 1 ? forward : reversed;
    m_starts[1] = ways == 2 ? reversed : forward;
}

void RoadRoutePlan::Replan(const RoadReplanRequest& request)
{
    if (m_planner == nullptr)
        return;
    if (!request.m_hasTarget)
    {
        PlanWander(request);
        return;
    }
    // The planner is shared between vehicles, so these settings must be written before it is
    // queried.
    m_planner->m_noSharpTurns = request.m_noSharpTurns ? 1 : 0;
    m_planner->m_firstKindOnly = request.m_firstKindOnly ? 1 : 0;
    const bool firstKind = request.m_firstKindOnly;
    const RoadQueryResult target = m_planner->FindSection(request.m_target, firstKind, !firstKind);
    const RoadQueryResult own = m_planner->FindSection(request.m_start, firstKind, !firstKind);
    const RoadSection* targetSection = target.m_section;
    float targetT = target.m_parameter;
    if (targetSection == nullptr)
    {
        // No road near the target: the path's last span stands in for it.
        if (m_count == 0)
            return;
        // Needs the old path, so this has to run before Clear.
        targetSection = m_spans[m_count - 1].m_section;
        targetT = m_spans[m_count - 1].m_t1;
    }
    if (request.m_allRoadsExcluded)
    {
        Clear();
        Append(RoadSpan::Whole(targetSection, nullptr, false));
        return;
    }
    if (own.m_section == nullptr)
        return;
    const RoadSection& section = *own.m_section;
    const float length = section.m_length;
    if (length > 0.0f)
    {
        const float edge = kEndReach / length;
        // Near a section end, at 5 m/s or more and with two spans or more, the current path is
        // kept. On a 100 m section the edge is 0.2, so a parameter of 0.85 counts as near. The
        // return must stay ahead of Clear.
        const bool nearEnd = own.m_parameter <= edge || own.m_parameter >= 1.0f - edge;
        if (nearEnd && m_count >= 2 && request.m_speed >= 5.0f)
            return;
    }
    Clear();
    const StartPlace place = PlaceStart(request, section, own);
    const RoadLane* const lane = place.m_lane;
    const float t = place.m_t;
    const float low = place.m_low;
    const float high = place.m_high;

    if (&section == targetSection)
    {
        // Without a lane the vehicle may go either way, so the target's side decides.
        const bool forward = lane != nullptr ? place.m_laneDirection == 0 : targetT > t;
        const bool inside = targetT >= low && targetT <= high;
        // In a lane the target must lie past the window in the lane's direction. One behind or
        // within the window falls through to the search.
        const bool beyond = lane == nullptr || (place.m_laneDirection == 0 ? targetT > high : targetT < low);
        if (lane == nullptr && inside)
        {
            Append(RoadSpan::Whole(&section, nullptr, !forward));
            return;
        }
        if (beyond)
        {
            RoadSpan run =
                forward ? RoadSpan::Between(&section, lane, low, high) : RoadSpan::Between(&section, lane, high, low);
            run.m_reversed = forward ? 0 : 1;
            Append(run);
            const float far = forward ? high : low;
            const float end = forward ? 1.0f : 0.0f;
            // The window span is followed by the rest of the section: a window of 0.4675 to 0.5325
            // going forward adds 0.5325 to 1. A window already at the end adds nothing, which
            // avoids a span of no length.
            if (request.m_freshStart && far != end)
                Append(RoadSpan::Between(&section, lane, far, end));
            return;
        }
    }
    SetStarts(section, place, StartWays(request, section, place));
    // Both directions are goals, so the target's section may be entered from either end.
    m_goals[0] = RoadSpan::Whole(targetSection, nullptr, false);
    m_goals[1] = RoadSpan::Whole(targetSection, nullptr, true);
    m_request = true;
}

void RoadRoutePlan::PlanWander(const RoadReplanRequest& request)
{
    if (m_planner == nullptr)
        return;
    if (m_count > 0)
    {
        DropPassed();
        return;
    }
    m_planner->m_noSharpTurns = request.m_noSharpTurns ? 1 : 0;
    m_planner->m_firstKindOnly = request.m_firstKindOnly ? 1 : 0;
    const bool firstKind = request.m_firstKindOnly;
    const RoadQueryResult own = m_planner->FindSection(request.m_start, firstKind, !firstKind);
    if (own.m_section == nullptr)
        return;
    const RoadSection& section = *own.m_section;
    const StartPlace place = PlaceStart(request, section, own);
    RoadReplanRequest byFacing = request;
    // Cleared in a copy, so that only facing at more than 15 m/s can fix the starting way here;
    // the planner has already received the real setting.
    byFacing.m_noSharpTurns = false;
    SetStarts(section, place, StartWays(byFacing, section, place));
    m_request = true;
}

bool RoadRoutePlan::UpdateRoute(const RoadReplanRequest& request)
{
    if (!m_request || m_planner == nullptr)
        return m_count > 0;
    // Taken down before the work, so a failed search is not repeated until a new request is
    // raised.
    m_request = false;
    if (request.m_hasTarget)
    {
        // When a goal can directly follow the path's last span, appending it saves the search.
        if (m_count > 0)
            for (const RoadSpan& goal : m_goals)
                if (m_planner->DirectCost(m_spans[m_count - 1], goal) < kSearchImpassable)
                {
                    Append(goal);
                    return true;
                }
        m_search.Start(m_starts[0], m_starts[1], m_goals[0], m_goals[1]);
        m_search.Run(kExpansionsPerStep);
        if (m_search.GetState() != ESearchState_Found)
        {
            // The second run goes on without a new Start, with the class mask at 0. The mask is
            // not restored, so it must be written again before the next planning that depends on
            // it.
            m_planner->m_classMask = 0;
            m_search.Run(kExpansionsPerStep);
        }
        Clear();
        // Spans are copied out before Release, while the search still holds them. Without a result
        // the path stays empty and the call returns false.
        if (m_search.GetState() == ESearchState_Found)
            for (const RoadSpan* span = m_search.First(); span != nullptr; span = m_search.Next())
                Append(*span);
        m_search.Release();
        return m_count > 0;
    }
    // Slot 1 is forward unless the start was limited to reversed.
    if (m_count == 0)
        Append(m_starts[1]);
    uint32_t deadEnds = 0;
    while (m_count > 0 && m_count < 3 && deadEnds < 5)
    {
        RoadSpan next;
        RoadSpan after;
        // A span is added only if it has a successor itself; that second span is just a probe and
        // is thrown away. Otherwise the last span is removed and the choice repeated from the one
        // before, until three spans are held, none are left or five dead ends are met.
        if (m_planner->ChooseNext(m_spans[m_count - 1], next, true, true) &&
            m_planner->ChooseNext(next, after, true, true))
            Append(next);
        else
        {
            --m_count;
            ++deadEnds;
        }
    }
    return m_count > 0;
}
