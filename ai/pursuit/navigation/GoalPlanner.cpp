/*
 * Turns a road route into a short list of grid cells to drive to, and uses a grid search where the
 * road alone cannot supply them. PlaceGoals picks the goal cell, drops and adds goals along the
 * route's cursor span and may start a search. RunGoalSearch then advances that search a slice per
 * call and appends a thinned-out path. The two share m_pending, set when a search starts and
 * cleared once it has ended, found or not.
 */
#include "ai/pursuit/navigation/GoalPlanner.h"

#include <cmath>
#include <numbers>

namespace
{
float SquaredGroundDistance(float ax, float az, float bx, float bz)
{
    return (ax - bx) * (ax - bx) + (az - bz) * (az - bz);
}

bool Near(const NavCell& cell, const Vector4& point, float squared)
{
    return SquaredGroundDistance(cell.m_x, cell.m_z, point.x, point.z) < squared;
}

// Heading 0 points along +z and a quarter turn along +x; a negative distance gives a point behind.
Vector4 Ahead(const Vector4& point, float heading, float distance)
{
    return Vector4{point.x + std::sin(heading) * distance, point.y, point.z + std::cos(heading) * distance, 1.0f};
}
} // namespace

GoalPlanner::GoalPlanner(NavGrid* grid, SearchNodePool<NavCell>* pool, uint32_t seed) : m_grid(grid), m_random(seed)
{
    m_search.Bind(grid, pool);
}

// Without a lane of its own the span uses the highest-numbered lane of its travel direction, then
// that of the opposite one, and the section's own line when neither has lanes.
Vector4 GoalPlanner::GoalPoint(const RoadSpan& span, float t)
{
    if (span.m_lane != nullptr)
        return span.m_lane->GetPositionAt(t);
    const RoadSection& section = *span.m_section;
    const uint32_t travel = span.m_reversed != 0 ? 1 : 0;
    for (const uint32_t direction : {travel, 1 - travel})
        if (section.m_laneCount[direction] > 0)
            return section.GetLane(direction, section.m_laneCount[direction] - 1u).GetPositionAt(t);
    return section.GetPositionAt(t);
}

NavCell GoalPlanner::LocateGoal(const Vector4& point, uint8_t cellClass, float heading)
{
    return m_grid->Locate(point, cellClass, heading, m_slotHint);
}

// The two starts lie ahead of and behind the carrot, further out with speed: at 20 the reach is
// 2.55 + 1.225 = 3.775.
void GoalPlanner::LocateStarts(const Vector4& carrot, float heading, float speed, uint8_t cellClass)
{
    const float reach = 2.55f + 0.06125f * std::fabs(speed);
    m_starts[0] = m_grid->Locate(Ahead(carrot, heading, reach), cellClass, heading, m_slotHint);
    m_starts[1] = m_grid->Locate(Ahead(carrot, heading, -reach), cellClass, heading, m_slotHint);
    // Below speed 5 the rear start faces the opposite way, direction 1 becoming 4, so the search
    // may also leave backwards. Values of 6 and up are left as they are.
    if (std::fabs(speed) < 5.0f && m_starts[1].m_direction < 6)
        m_starts[1].m_direction = uint8_t((m_starts[1].m_direction + 3) % 6);
    // Above speed 10 the rear start is given up and both starts are the one ahead.
    if (std::fabs(speed) > 10.0f)
        m_starts[1] = m_starts[0];
}

// Places n + 1 goals, both ends included, where n is the number of whole spacings that fit, so
// neighbours are never closer than kGoalSpacing along the section. A `to` below `from` gives a
// negative step and works the same.
void GoalPlanner::AppendGoalsAlong(const RoadSpan& span, float from, float to, bool atLeastOne, NavCellList& goals)
{
    const float length = span.m_section->m_length;
    const int32_t n = int32_t(std::floor(std::floor(std::fabs(to - from) * length) / kGoalSpacing));
    if (n <= 0)
    {
        if (atLeastOne)
            goals.Append(LocateGoal(GoalPoint(span, from), NavCell::kAnyClass, span.HeadingAt(from)));
        return;
    }
    const float step = (to - from) / float(n);
    for (int32_t i = 0; i <= n; ++i)
    {
        const float t = i == n ? to : from + step * float(i);
        goals.Append(LocateGoal(GoalPoint(span, t), NavCell::kAnyClass, span.HeadingAt(t)));
    }
}

// Bridges a gap of more than 20 units between the end of the previous span and the start of this
// one, provided this one starts near an end of its section. Ends 30 apart get goals 10 and 20
// along the straight line.
void GoalPlanner::ApplyThirdsRule(const RoadRoutePlan& road, NavCellList& goals)
{
    const uint32_t cursor = road.GetCursor();
    const RoadSpan& span = road.GetSpan(cursor);
    if (cursor == 0 || !(span.m_t0 < 0.05f || span.m_t0 > 0.95f))
        return;
    const RoadSpan& previous = road.GetSpan(cursor - 1);
    const Vector4 from = GoalPoint(previous, previous.m_t1);
    const Vector4 to = GoalPoint(span, span.m_t0);
    if (!(SquaredGroundDistance(from.x, from.z, to.x, to.z) > 400.0f))
        return;
    const float heading = std::atan2(to.x - from.x, to.z - from.z);
    for (const float share : {1.0f / 3.0f, 2.0f / 3.0f})
        goals.Append(LocateGoal(from.Lerp(to, share), NavCell::kAnyClass, heading));
}

// Needs a non-empty list. A search still running with at most 1000 expansions goes on with its
// earlier starts and goal.
void GoalPlanner::RestartSearch(const NavCellList& goals)
{
    m_starts[0] = m_starts[1] = goals.Last();
    if (m_search.GetState() != ESearchState_Searching || m_search.GetExpansions() > 1000)
    {
        m_search.Start(m_starts[0], m_starts[1], m_goal, m_goal);
        m_pending = 1;
    }
}

void GoalPlanner::PlaceGoals(const GoalPlacement& placement, RoadRoutePlan& road, NavCellList& goals)
{
    if (road.GetCount() == 0 || m_grid == nullptr)
        return;
    // 1. The goal cell.
    const uint32_t last = road.GetCount() - 1;
    const RoadSpan& cursorSpan = road.GetSpan(road.GetCursor());
    // The target is the goal only on the route's last span; before that the end of the cursor span
    // stands in for it.
    if (placement.m_hasTarget && road.GetCursor() == last)
        m_goal = LocateGoal(placement.m_target, placement.m_targetClass, placement.m_targetHeading);
    else
        m_goal = LocateGoal(GoalPoint(cursorSpan, cursorSpan.m_t1), NavCell::kAnyClass,
                            cursorSpan.HeadingAt(cursorSpan.m_t1));

    // 2. Passed goals go; one or two left that lead elsewhere go too.
    goals.DropPassed();
    if ((goals.m_count == 1 || goals.m_count == 2) && !goals.Last().Matches(m_goal))
        goals.Clear();

    // 3. An empty list: the goal cell itself when near, else the avoidance search.
    if (goals.IsEmpty())
    {
        if (!Near(m_goal, placement.m_carrot, kNearGoalSquared))
        {
            LocateStarts(placement.m_carrot, placement.m_carrotHeading, placement.m_carrotSpeed,
                         placement.m_vehicleCell.m_class);
            // A pending search is not started again, or it would lose its progress on each call.
            // The list stays empty until RunGoalSearch fills it.
            if (m_pending == 0)
            {
                m_search.Start(m_starts[0], m_starts[1], m_goal, m_goal);
                m_pending = 1;
            }
            return;
        }
        goals.Append(m_goal);
    }

    // 4. Move on along the road path.
    bool moved = false;
    bool reduced = false;
    // The list is extended while up to two goals remain, by one span per call.
    if (goals.m_count < 3 && road.GetCursor() + 1 < road.GetCount())
    {
        road.SetCursor(road.GetCursor() + 1);
        moved = true;
    }
    RoadSpan& span = road.GetSpan(road.GetCursor());
    const PathNearest carrot = span.m_section->FindNearestPoint(placement.m_carrot);
    const bool onLast = road.GetCursor() == last;
    // Within 20 units of the last span's road the goals are laid anew from the carrot's own
    // position, even though the cursor did not move.
    if (placement.m_hasTarget && onLast && carrot.m_distanceSquared < 400.0f)
    {
        goals.Truncate(1);
        span.m_t0 = carrot.m_parameter;
        moved = true;
        reduced = true;
    }

    if (moved)
    {
        // 5. Goals along the cursor span.
        if (!placement.m_hasTarget || !onLast)
        {
            if (!reduced)
                ApplyThirdsRule(road, goals);
            AppendGoalsAlong(span, span.m_t0, span.m_t1, true, goals);
            return;
        }
        if (!Near(LocateGoal(placement.m_target, placement.m_targetClass, placement.m_targetHeading),
                  placement.m_carrot, kNearGoalSquared))
        {
            if (!reduced)
                ApplyThirdsRule(road, goals);
            // The road goals stop short of the target by its distance off the road. A target 10
            // off a section 100 long, at parameter 0.8, gives an end of 0.7, or 0.9 when reversed,
            // but never one behind the span's start.
            const PathNearest target = span.m_section->FindNearestPoint(placement.m_target);
            const Vector4 onRoad = GoalPoint(span, target.m_parameter);
            const float off =
                std::sqrt(SquaredGroundDistance(placement.m_target.x, placement.m_target.z, onRoad.x, onRoad.z));
            const float length = span.m_section->m_length;
            const float back = length > 0.0f ? off / length : 0.0f;
            float end = span.m_reversed != 0 ? target.m_parameter + back : target.m_parameter - back;
            if (span.m_reversed != 0 ? end > span.m_t0 : end < span.m_t0)
                end = span.m_t0;
            end = end < 0.0f ? 0.0f : (end > 1.0f ? 1.0f : end);
            AppendGoalsAlong(span, span.m_t0, end, false, goals);
        }
        // Step 4 may have moved the cursor onto the last span after the goal cell was chosen, so
        // it is located again.
        m_goal = LocateGoal(placement.m_target, placement.m_targetClass, placement.m_targetHeading);
    }
    else
    {
        // 6. The cursor stayed.
        if (goals.Last().Matches(m_goal))
            return;
        if (Near(m_goal, placement.m_carrot, kNearGoalSquared))
        {
            goals.Clear();
            goals.Append(m_goal);
            return;
        }
        // Tail goals go when they lie within 20 units of the goal cell or face away from it, which
        // a negative dot product shows. One goal stays, as the search starts from it.
        while (goals.m_count > 1)
        {
            const NavCell& back = goals.Last();
            const float dx = m_goal.m_x - back.m_x;
            const float dz = m_goal.m_z - back.m_z;
            bool drop = dx * dx + dz * dz < 400.0f;
            if (!drop && back.m_direction < 6)
            {
                float fx = 0.0f;
                float fz = 0.0f;
                NavGrid::DirectionVector(back.m_direction, fx, fz);
                drop = dx * fx + dz * fz < 0.0f;
            }
            if (!drop)
                break;
            goals.Truncate(goals.m_count - 1);
        }
    }
    // 7. The avoidance search from the last goal toward the goal cell.
    if (!goals.IsEmpty())
        RestartSearch(goals);
}

// Thins the path to about one cell in eight, ending on its last cell. A count of 20 gives k = 3
// and spacing 7, so cells 5, 12 and 19.
void GoalPlanner::SampleGoals(const NavCell* path, uint32_t count, NavCellList& goals)
{
    if (path == nullptr || count == 0)
        return;
    const int32_t a = int32_t(count);
    int32_t k = a / 8 + 1;
    const int32_t spacing = int32_t(std::floor(float(a) / float(k) + 0.5f));
    int32_t first = a - 1 - (k - 1) * spacing;
    // A count of 120 gives k = 16, spacing 8 and first = -1; dropping that sample leaves 15, from
    // 7 to 119.
    if (first == -1)
    {
        first = 7;
        --k;
    }
    for (int32_t i = 0; i < k; ++i)
    {
        const int32_t index = i == k - 1 ? a - 1 : first + i * spacing;
        if (index >= 0 && index < a)
            goals.Append(path[index]);
    }
}

void GoalPlanner::RunGoalSearch(NavCellList& goals)
{
    if (m_pending == 0 || m_grid == nullptr)
        return;
    m_grid->SetObstacles(nullptr);
    m_search.Run(kExpansionsPerUpdate);
    ESearchState state = m_search.GetState();
    // Under 200 expansions an unfinished search waits for the next call; after that, or on
    // failure, the best partial path is asked for.
    if (state != ESearchState_Found && !(state == ESearchState_Searching && m_search.GetExpansions() < 200))
        state = m_search.TakeBestPartial(false);
    m_lastState = state;
    if (state == ESearchState_Searching)
        return;
    if (state == ESearchState_Found)
    {
        NavCell path[NavCellList::kCapacity + 60];
        uint32_t count = 0;
        for (const NavCell* cell = m_search.First(); cell != nullptr && count < std::size(path); cell = m_search.Next())
            path[count++] = *cell;
        SampleGoals(path, count, goals);
    }
    // The cells have been copied by now. After a failure the goals are unchanged, and clearing
    // m_pending lets PlaceGoals start afresh.
    m_search.Release();
    m_pending = 0;
}
