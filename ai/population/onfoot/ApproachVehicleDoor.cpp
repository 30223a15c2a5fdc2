/*
 * Steers a character on foot to a vehicle's door, going round the body by its corners when it
 * blocks the way. Each call of ApproachVehicleDoor() brings character and door into the vehicle's
 * frame, sorts them into sectors and bands, and heads either straight for the door or for a corner
 * picked from the tables. The caller keeps the ApproachPhase between calls: its countdown limits
 * the detour, and once it turns Straight the corners are not used again unless the caller resets
 * it. A false return means the vehicle leans too far and the approach was not forced.
 */
#include "ai/population/onfoot/OnFootSteering.h"

#include "ai/population/onfoot/OnFootSteeringShared.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace OnFootSteeringShared;
constexpr float kUprightLimit = 0.3f;
constexpr float kCornerPush = 0.9f;
constexpr float kArrivedSquared = 0.16f;
constexpr float kFacedWithin = 0.09817477f;
constexpr float kSmallest = 0.00001f;
constexpr int32_t kCornerCount = 4;

// Corners 0 (+x, +z), 1 (−x, −z), 2 (+x, −z), 3 (−x, +z).
constexpr float kCornerSignX[kCornerCount] = {1.0f, -1.0f, 1.0f, -1.0f};
constexpr float kCornerSignZ[kCornerCount] = {1.0f, -1.0f, -1.0f, 1.0f};

// Sectors round the rectangle, in turn: 0 and 1 on the +x side (z ≥ 0, z < 0), 2 and 3 behind
// (x ≥ 0, x < 0), 4 and 5 on the −x side (z < 0, z ≥ 0), 6 and 7 ahead (x < 0, x ≥ 0).
constexpr int32_t kPreferences[8][kCornerCount] = {
    {0, 2, 1, 3}, {2, 1, 3, 0}, {2, 1, 3, 0}, {1, 3, 0, 2}, {1, 3, 0, 2}, {3, 0, 2, 1}, {3, 0, 2, 1}, {0, 2, 1, 3},
};

// Rows: the x band (0 beyond +x, 1 beside, 2 beyond −x); columns: the z band the same way.
constexpr uint8_t kUsable[3][3][kCornerCount] = {
    {{1, 0, 1, 1}, {1, 0, 1, 0}, {1, 1, 1, 0}},
    {{1, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 1, 0}},
    {{1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 1, 1}},
};

/// Heads for a point with the turning rule.
void HeadFor(const Vector4& position, const Vector4& point, float heading, FootSteerRequest& out)
{
    const FlatOffset toPoint = FlatOffsetTo(position, point);
    out.m_direction = toPoint.m_direction;
    TurnTowards(toPoint.m_direction, heading, out.m_turnRate, out.m_moveKind);
}
} // namespace

/// A world point in the vehicle's frame (x across, z along).
Vector4 ToVehicleFrame(const Matrix44& frame, const Vector4& point)
{
    // Dot products undo the rotation only while rows 0 and 2 are unit length and at right angles.
    // Height is dropped, so the way back needs it supplied again.
    const Vector4 offset = point.Subtract(frame.m_rows[3]);
    return Vector4{offset.Dot3(frame.m_rows[0]), 0.0f, offset.Dot3(frame.m_rows[2]), 1.0f};
}

Vector4 FromVehicleFrame(const Matrix44& frame, const Vector4& local, float height)
{
    Vector4 world = frame.m_rows[3].Add3(frame.m_rows[0].Scale3(local.x)).Add3(frame.m_rows[2].Scale3(local.z));
    world.y = height;
    world.w = 1.0f;
    return world;
}

/// Whether the segment from a to b passes through the inside of the rectangle ±half.
bool SegmentCrossesRectangle(const Vector4& a, const Vector4& b, float halfWidth, float halfLength)
{
    // enter and leave bound the part of the segment, from 0 to 1, that lies inside the bands tried
    // so far. From x 3 to x -3 with halfWidth 1, the x band leaves 1/3 to 2/3; the z band can only
    // narrow it.
    float enter = 0.0f;
    float leave = 1.0f;
    const float starts[2] = {a.x, a.z};
    const float steps[2] = {b.x - a.x, b.z - a.z};
    const float halves[2] = {halfWidth, halfLength};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (std::fabs(steps[axis]) <= kSmallest)
        {
            // A segment running exactly along an edge counts as outside, so it doesn't block the
            // way.
            if (std::fabs(starts[axis]) >= halves[axis])
                return false;
            continue;
        }
        float t0 = (-halves[axis] - starts[axis]) / steps[axis];
        float t1 = (halves[axis] - starts[axis]) / steps[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter >= leave)
            return false;
    }
    return leave - enter > kSmallest;
}

int32_t ApproachSectorOf(float x, float z, float halfWidth, float halfLength)
{
    // Beside the long sides when |x| / halfWidth reaches |z| / halfLength: the diagonals' slopes.
    const bool acrossX = std::fabs(x) * halfLength >= std::fabs(z) * halfWidth;
    if (acrossX)
    {
        if (x >= 0.0f)
            return z >= 0.0f ? 0 : 1;
        return z < 0.0f ? 4 : 5;
    }
    if (z < 0.0f)
        return x >= 0.0f ? 2 : 3;
    return x < 0.0f ? 6 : 7;
}

int32_t ApproachGridBand(float value, float half)
{
    if (value > half)
        return 0;
    return value < -half ? 2 : 1;
}

const int32_t* ApproachCornerPreferences(int32_t goalSector)
{
    return kPreferences[std::clamp(goalSector, 0, 7)];
}

bool IsApproachCornerUsable(int32_t row, int32_t column, int32_t corner)
{
    if (row < 0 || row > 2 || column < 0 || column > 2 || corner < 0 || corner >= kCornerCount)
        return false;
    return kUsable[row][column][corner] != 0;
}

int32_t ChooseApproachCorner(int32_t goalSector, int32_t row, int32_t column)
{
    const int32_t* const preferences = ApproachCornerPreferences(goalSector);
    for (int32_t i = 0; i < kCornerCount; ++i)
        if (IsApproachCornerUsable(row, column, preferences[i]))
            return preferences[i];
    // Each row of kUsable has at least one corner set, so this is reached only with a row or
    // column outside 0 to 2.
    return -1;
}

bool ApproachVehicleDoor(const Vector4& position, float heading, const ApproachVehicle& vehicle,
                         const Vector4& doorPoint, bool forced, float facingHeading, ApproachPhase& phase,
                         FootSteerRequest& out, bool& done)
{
    out = FootSteerRequest{};
    done = false;
    // Counted down before the test, so a countdown of 1 runs out in this very call and the
    // approach goes straight.
    if (phase.m_countdown > 0)
        --phase.m_countdown;
    if (phase.m_countdown == 0 && phase.m_phase != EApproachPhase_Arrived)
        phase.m_phase = EApproachPhase_Straight;
    if (phase.m_phase != EApproachPhase_AroundVehicle && phase.m_phase != EApproachPhase_Straight)
    {
        done = true;
        return true;
    }
    const bool upright = vehicle.m_frame.m_rows[1].y > kUprightLimit;
    if (!upright && !forced)
        return false;

    const float halfWidth = vehicle.m_width * 0.5f;
    const float halfLength = vehicle.m_length * 0.5f;
    const Vector4 self = ToVehicleFrame(vehicle.m_frame, position);
    const Vector4 door = ToVehicleFrame(vehicle.m_frame, doorPoint);
    const int32_t selfSector = ApproachSectorOf(self.x, self.z, halfWidth, halfLength);
    const int32_t doorSector = ApproachSectorOf(door.x, door.z, halfWidth, halfLength);

    if (!SegmentCrossesRectangle(self, door, halfWidth, halfLength) || (forced && !upright) ||
        selfSector == doorSector || phase.m_phase == EApproachPhase_Straight)
    {
        // Stored, so later calls keep heading straight even if the body comes between again.
        phase.m_phase = EApproachPhase_Straight;
        const float dx = doorPoint.x - position.x;
        const float dz = doorPoint.z - position.z;
        if (dx * dx + dz * dz >= kArrivedSquared)
        {
            HeadFor(position, doorPoint, heading, out);
            return true;
        }
        // At the door: stand and turn to the heading it is entered from.
        const float remaining = HeadingDifference(heading, facingHeading);
        // The move kind is thrown away so that out keeps the one it was reset to, and only the
        // turn is passed on.
        int32_t ignoredKind = 0;
        TurnTowards(Vector4{std::sin(facingHeading), 0.0f, std::cos(facingHeading), 0.0f}, heading, out.m_turnRate,
                    ignoredKind);
        if (std::fabs(remaining) < kFacedWithin)
        {
            phase.m_phase = EApproachPhase_Arrived;
            done = true;
        }
        return true;
    }

    // Round the rectangle by its corners, pushed out with the character's distance from it.
    const float outsideX = std::max(std::fabs(self.x) - halfWidth, 0.0f);
    const float outsideZ = std::max(std::fabs(self.z) - halfLength, 0.0f);
    const float push = kCornerPush * std::sqrt(outsideX * outsideX + outsideZ * outsideZ);
    float pushX = push;
    float pushZ = push;
    if (halfWidth > kSmallest && halfLength > kSmallest)
    {
        if (halfLength > halfWidth)
            pushZ *= halfLength / halfWidth;
        else
            pushX *= halfWidth / halfLength;
    }
    // With halves 1 and 2.5, a character at (3, 0) is in bands 0 and 1, where corners 0 and 2 are
    // usable. A door at (-1.2, 0.5) is in sector 5, which prefers 3, then 0, so corner 0 is taken.
    const int32_t corner =
        ChooseApproachCorner(doorSector, ApproachGridBand(self.x, halfWidth), ApproachGridBand(self.z, halfLength));
    if (corner >= 0)
    {
        // In the same case push is 1.8 and pushZ grows by 2.5 to 4.5, putting the point at (2.8,
        // 7) in the vehicle's frame.
        const Vector4 local{kCornerSignX[corner] * (halfWidth + pushX), 0.0f,
                            kCornerSignZ[corner] * (halfLength + pushZ), 1.0f};
        HeadFor(position, FromVehicleFrame(vehicle.m_frame, local, position.y), heading, out);
    }
    return true;
}
