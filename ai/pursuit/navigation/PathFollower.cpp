/*
 * Keeps a vehicle's local path up to date in two halves. Advance picks the start cells, gathers
 * the obstacles round them, passes reached goals and starts a search; UpdateLocalPath then runs
 * that search in slices over later calls and copies its result into the caller's list. m_pending
 * links the two: Advance sets it, and UpdateLocalPath clears it once the search has given a path
 * or been given up. PredictObstacles moves the gathered obstacles on between gatherings, so that
 * the slices work with fresher places.
 */
#include "ai/pursuit/navigation/PathFollower.h"

#include "core/registry/ServiceTable.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
// One test shared by all followers, since it belongs to the file and not to a vehicle.
ObstacleCharacterTest s_characterTest = nullptr;

// Heading 0 points along +z and a quarter turn along +x; a negative distance gives a point behind.
Vector4 Ahead(const Vector4& point, float heading, float distance)
{
    return Vector4{point.x + std::sin(heading) * distance, point.y, point.z + std::cos(heading) * distance, 1.0f};
}

float SquaredGround(float ax, float az, float bx, float bz)
{
    return (ax - bx) * (ax - bx) + (az - bz) * (az - bz);
}
} // namespace

void PathFollower::SetCharacterTest(ObstacleCharacterTest test)
{
    s_characterTest = test;
}

PathFollower::PathFollower(NavGrid* grid, SearchNodePool<NavCell>* pool) : m_grid(grid)
{
    m_search.Bind(grid, pool);
}

NavCell PathFollower::LocatePoint(const Vector4& point, uint8_t cellClass, float heading)
{
    return m_grid->Locate(point, cellClass, heading, m_slotHint);
}

void PathFollower::LocateStarts(const Vector4& carrot, float heading, float speed, uint8_t cellClass)
{
    // The starts draw in as speed grows: 4.8 either way at rest, 2.82 at speed 6, and none from
    // about 14.5 on.
    const float reach = std::fmax(0.0f, 4.8f - 0.33f * std::fabs(speed));
    m_starts[0] = LocatePoint(Ahead(carrot, heading, reach), cellClass, heading);
    m_starts[1] = LocatePoint(Ahead(carrot, heading, -reach), cellClass, heading);
    // The rear start faces the other way: three steps round a ring of six, so 1 becomes 4 and 4
    // becomes 1. Directions of 6 and above are left as they are.
    if (m_starts[1].m_direction < 6)
        m_starts[1].m_direction = uint8_t((m_starts[1].m_direction + 3) % 6);
    // Two equal starts leave the search a single one. Speed above 10 or the forward flag wins over
    // the reverse flag, which counts only when neither holds.
    if (std::fabs(speed) > 10.0f || m_forceForwardStart != 0)
        m_starts[1] = m_starts[0];
    else if (m_forceReverseStart != 0)
        m_starts[0] = m_starts[1];
}

// The ban on sharp turns decides before distance does. Far off, the window stays at 0.25 up to
// speed 10 and then grows with speed, to 0.75 at 30.
float PathFollower::GoalWindow(bool noSharpTurns, bool far, float speed)
{
    if (noSharpTurns)
        return 0.5f;
    return far ? std::fmax(0.25f, 0.025f * speed) : 1.0f;
}

bool PathFollower::IsGoalReached(const Vector4& carrot, const Vector4& forward, float goalX, float goalZ, float window)
{
    const float dx = goalX - carrot.x;
    const float dz = goalZ - carrot.z;
    float fx = forward.x;
    float fz = forward.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    // With a unit axis the two products below are distances along and across it; the test avoids
    // dividing by zero.
    if (length > 0.0f)
    {
        fx /= length;
        fz /= length;
    }
    const float lengthwise = dx * fx + dz * fz;
    const float crosswise = std::fabs(dx * fz - dz * fx);
    // With the axis along +z, a goal 25 ahead and 5 aside is reached at window 1 (limits 30 and
    // 20) but not at 0.5 (15 and 10).
    return lengthwise > -20.0f * window && lengthwise < 30.0f * window && crosswise < 20.0f * window;
}

ObstacleEntry PathFollower::EntryOf(const PositionedObject& object, uint8_t cellClass)
{
    ObstacleEntry entry;
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    object.GetPosition(position);
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    object.GetVelocity(velocity);
    const Vector4 forward = object.GetForward();
    entry.m_x = position.x;
    entry.m_z = position.z;
    entry.m_velocityX = velocity.x;
    entry.m_velocityZ = velocity.z;
    entry.m_forwardX = forward.x;
    entry.m_forwardZ = forward.z;
    entry.m_speed = object.GetSpeed();
    entry.m_class = cellClass;
    entry.m_width = object.GetWidth();
    entry.m_length = object.GetLength();
    return entry;
}

void PathFollower::GatherObstacles(const Vector4& start, uint8_t cellClass, const PositionedObject* vehicle,
                                   const PositionedObject* targetVehicle, bool far)
{
    m_obstacles.Clear();
    if (vehicle == nullptr)
        return;
    // The vehicle must go in first: PredictObstacles skips entry 0. It is also the sole entry when
    // there is no hazard registry.
    m_obstacles.Add(EntryOf(*vehicle, cellClass));
    HazardRegistry* hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry);
    if (hazards == nullptr)
        return;
    PositionedObject* vehicles[kGatherCapacity];
    PositionedObject* characters[kGatherCapacity];
    const int32_t vehicleCount = hazards->GatherNear(start.x, start.y, start.z, start.w, 900.0f, 8.0f,
                                                     HazardKindMask{0, 0, 1, 0}, vehicles, kGatherCapacity);
    const int32_t characterCount = hazards->GatherNear(start.x, start.y, start.z, start.w, 900.0f, 8.0f,
                                                       HazardKindMask{0, 1, 0, 0}, characters, kGatherCapacity);
    Vector4 ownPosition{0.0f, 0.0f, 0.0f, 1.0f};
    vehicle->GetPosition(ownPosition);
    Vector4 ownVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    vehicle->GetVelocity(ownVelocity);
    const float ownSpeed = std::sqrt(ownVelocity.x * ownVelocity.x + ownVelocity.z * ownVelocity.z);
    // Above speed 10, whatever lies behind our motion is left out. Moving at 20 along +z from z =
    // 100, an object at z = 90 gives 20 × 10 = 200, above 0, and is skipped.
    const auto behind = [&](const PositionedObject& object) {
        if (!(ownSpeed > 10.0f))
            return false;
        Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
        object.GetPosition(position);
        return ownVelocity.x * (ownPosition.x - position.x) + ownVelocity.z * (ownPosition.z - position.z) > 0.0f;
    };
    // Vehicles fill the set before characters, so a crowd of them can leave characters no room;
    // one of the 32 places is already ours.
    for (int32_t i = 0; i < vehicleCount && m_obstacles.m_count < ObstacleSet::kCapacity; ++i)
    {
        const PositionedObject& other = *vehicles[i];
        if (&other == vehicle || &other == targetVehicle || behind(other))
            continue;
        if (far && ownSpeed > 0.0f)
        {
            Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
            other.GetVelocity(velocity);
            // The other's speed along our own course. At 20, a vehicle doing 10 or more our way is
            // dropped, while an oncoming one comes out negative and stays. The speed test above
            // keeps the divisor from being zero.
            const float along = (velocity.x * ownVelocity.x + velocity.z * ownVelocity.z) / ownSpeed;
            if (along >= 0.5f * ownSpeed)
                continue; // going our way at our pace: no obstacle at this distance
        }
        m_obstacles.Add(EntryOf(other, cellClass));
    }
    for (int32_t i = 0; i < characterCount && m_obstacles.m_count < ObstacleSet::kCapacity; ++i)
    {
        const PositionedObject& other = *characters[i];
        // Characters are not put through the pace test, so they count at a distance even when
        // moving our way.
        if (behind(other) || (s_characterTest != nullptr && !s_characterTest(other, vehicle)))
            continue;
        m_obstacles.Add(EntryOf(other, cellClass));
    }
}

// The step is fixed, so this has to be called once per 1/120 s. Velocities stay as gathered: at
// 12, an obstacle moves 0.1 a call.
void PathFollower::PredictObstacles()
{
    for (uint32_t i = 1; i < m_obstacles.m_count; ++i)
    {
        ObstacleEntry& entry = m_obstacles.m_entries[i];
        entry.m_x += entry.m_velocityX * (1.0f / 120.0f);
        entry.m_z += entry.m_velocityZ * (1.0f / 120.0f);
    }
}

bool PathFollower::Advance(const FollowStep& step, NavCellList& goals, NavCellList& local)
{
    // Nothing is started here, and a search already pending is left to run on.
    if (goals.IsEmpty() || m_grid == nullptr)
        return true;
    const float speed = step.m_vehicle != nullptr ? step.m_vehicle->GetSpeed() : step.m_carrotSpeed;
    // 2. The start cells: a little way along the local path, or about the carrot.
    if (!local.IsEmpty())
    {
        local.DropPassed();
        // One cell ahead, and one more for each full 30 of speed: 2 cells at 45, 3 at 60. The loop
        // stops at the path's last cell.
        const uint32_t ahead = 1 + uint32_t(std::floor(std::fabs(speed) / 30.0f));
        uint32_t moved = 0;
        while (moved < ahead && local.m_cursor + 1 < local.m_count)
        {
            ++local.m_cursor;
            ++moved;
        }
        m_starts[0] = m_starts[1] = local.Current();
        // The cursor was only borrowed to look ahead; the path is still being followed from its
        // old place.
        local.m_cursor -= moved;
    }
    else
        LocateStarts(step.m_carrot, step.m_carrotHeading, speed, step.m_vehicleCell.m_class);

    // 3. The obstacles round the start.
    GatherObstacles(Vector4{m_starts[0].m_x, step.m_carrot.y, m_starts[0].m_z, 1.0f}, m_starts[0].m_class,
                    step.m_vehicle, step.m_targetVehicle, step.m_far);

    // 4. Reached goals pass.
    const float window = GoalWindow(step.m_noSharpTurns, step.m_far, std::fabs(speed));
    const Vector4 forward = step.m_vehicle != nullptr
                                ? step.m_vehicle->GetForward()
                                : Vector4{std::sin(step.m_carrotHeading), 0.0f, std::cos(step.m_carrotHeading), 0.0f};
    const uint32_t before = goals.m_cursor;
    // Several goals may pass in one call, but the cursor never runs off the end: the last goal is
    // kept or gets a successor.
    while (goals.m_cursor < goals.m_count &&
           IsGoalReached(step.m_carrot, forward, goals.Current().m_x, goals.Current().m_z, window))
    {
        if (goals.m_cursor + 1 < goals.m_count)
        {
            ++goals.m_cursor;
            continue;
        }
        const NavCell& last = goals.Last();
        // At the last goal with the target near it (500 squared is about 22.4), the target's
        // predicted cell becomes a new goal, so the pursuit goes on. The same cell again or a full
        // list adds nothing, and the cursor then stays.
        if (step.m_hasTarget &&
            SquaredGround(step.m_predictedTarget.x, step.m_predictedTarget.z, last.m_x, last.m_z) < 500.0f)
        {
            const NavCell predicted = LocatePoint(step.m_predictedTarget, step.m_targetClass, step.m_targetHeading);
            if (!predicted.Matches(last) && goals.m_count < NavCellList::kCapacity)
            {
                goals.Append(predicted);
                ++goals.m_cursor;
            }
        }
        break;
    }
    // 5. The following search toward the current goal.
    m_goal = goals.Current();
    // Starting releases whatever an unfinished search still held. Giving the goal twice makes it a
    // search for one goal.
    m_search.Start(m_starts[0], m_starts[1], m_goal, m_goal);
    m_pending = 1;
    return goals.m_cursor != before;
}

void PathFollower::MeasureStraightness(NavCellList& local)
{
    local.m_straight = 0;
    local.m_deviation = 0.0f;
    if (local.m_count < 6)
        return;
    const NavCell& first = local.m_cells[0];
    const NavCell& last = local.Last();
    const float lx = last.m_x - first.m_x;
    const float lz = last.m_z - first.m_z;
    const float lengthSquared = lx * lx + lz * lz;
    if (lengthSquared < 55.0f)
    {
        // Copied before clearing, because last refers to a cell inside the list.
        const NavCell end = last;
        local.Clear();
        local.Append(end);
        return;
    }
    float lowest = 0.0f;
    float highest = 0.0f;
    for (uint32_t i = 0; i < local.m_count; ++i)
    {
        const float cross = (local.m_cells[i].m_x - first.m_x) * lz - (local.m_cells[i].m_z - first.m_z) * lx;
        // The squared distance from the line between the ends, signed by side, so that swings to
        // both sides add up. With ends 10 apart and cells 1 off on either side, the deviation is
        // (1 + 1) / 100 = 0.02, which is straight; one cell 3 off gives 0.09, which is not.
        const float signedSquared = cross * std::fabs(cross) / lengthSquared;
        lowest = i == 0 || signedSquared < lowest ? signedSquared : lowest;
        highest = i == 0 || signedSquared > highest ? signedSquared : highest;
    }
    local.m_deviation = (highest - lowest) / lengthSquared;
    local.m_straight = local.m_deviation <= 0.04f ? 1 : 0;
}

bool PathFollower::UpdateLocalPath(NavCellList& local, const Vector4& vehiclePosition, uint8_t targetClass,
                                   float targetHeading, bool hasTarget)
{
    if (m_pending != 0 && m_grid != nullptr)
    {
        // The grid comes from outside, so it is pointed at this follower's obstacles before each
        // slice.
        m_grid->SetObstacles(&m_obstacles);
        m_search.Run(kExpansionsPerUpdate);
        ESearchState state = m_search.GetState();
        // A search may go on below 200 expansions. At 21 a call the ninth ends at 189 and the
        // tenth at 210, when the best partial path is taken; failed and exhausted searches take
        // theirs at once. If no start was improved on, a forced start yields that start cell
        // alone, otherwise the goal cell.
        if (state != ESearchState_Found && !(state == ESearchState_Searching && m_search.GetExpansions() < 200))
            state = m_search.TakeBestPartial(m_forceForwardStart != 0 || m_forceReverseStart != 0);
        if (state == ESearchState_Found)
        {
            local.Clear();
            for (const NavCell* cell = m_search.First(); cell != nullptr; cell = m_search.Next())
                local.Append(*cell);
            MeasureStraightness(local);
            // Release comes after the copying, since the path's cells live in pool nodes that it
            // gives back.
            m_search.Release();
            m_pending = 0;
            return true;
        }
        // With no partial path either, the old local path stays and nothing is retried until
        // Advance starts another search.
        if (state != ESearchState_Searching)
        {
            m_search.Release();
            m_pending = 0;
        }
    }
    if (hasTarget && !local.IsEmpty())
    {
        const NavCell& first = local.m_cells[0];
        // Reached only when this call made no path. The distance from the path's first cell must
        // lie between about 1.7 and 4.3 for the cell to be added.
        const float squared = SquaredGround(first.m_x, first.m_z, vehiclePosition.x, vehiclePosition.z);
        if (squared > 2.88f && squared < 18.72f)
            local.Append(LocatePoint(vehiclePosition, targetClass, targetHeading));
    }
    return false;
}
