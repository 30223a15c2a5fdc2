/*
 * Tests whether a body moving in a straight line would touch a hazard that also moves straight
 * during the same time span. Prepare() works out the query's path once, Hits() filters by kind and
 * distance, and Separation() finds the closest points of the two paths. Both paths are compared as
 * whole segments without regard to when each point is reached, so two bodies crossing the same
 * spot at different moments still count as touching.
 */
#include "ai/common/HazardSweep.h"

#include <cmath>

namespace
{
constexpr float kBarelyMoving = 0.00001f;

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

/// The point of the segment from `start` along the unit direction for `length` closest to `point`.
Vector4 ClosestOnSegment(const Vector4& start, const Vector4& unit, float length, const Vector4& point)
{
    // The difference of projections is the distance along the path, which holds only for a unit
    // direction. On a path of length 10, a point 14 ahead is clamped to the end and one behind to
    // the start.
    const float t = Clamp(unit.Dot3(point) - unit.Dot3(start), 0.0f, length);
    return start.Add3(unit.Scale3(t));
}

struct PointPair
{
    Vector4 m_query;
    Vector4 m_object;
};

float SquaredGap(const PointPair& pair)
{
    const Vector4 gap = pair.m_object.Subtract(pair.m_query);
    return gap.Dot3(gap);
}
} // namespace

HazardSweep HazardSweep::Prepare(const Vector4& origin, const Vector4& direction, float speed, float radius,
                                 float heightTolerance, float timeSpan, const HazardKindMask& kinds)
{
    HazardSweep sweep;
    sweep.m_origin = origin;
    sweep.m_direction = direction;
    sweep.m_originDotDirection = origin.Dot3(direction);
    sweep.m_speed = speed;
    sweep.m_radius = radius;
    sweep.m_heightTolerance = heightTolerance;
    sweep.m_timeSpan = timeSpan;
    sweep.m_sweep = direction.Scale3(speed * timeSpan);
    // The direction must have length 1, because Separation() compares distances along it with this
    // length. Speed 10 over a span of 2 gives 20.
    sweep.m_sweepLength = speed * timeSpan;
    sweep.m_sweepLengthSquared = sweep.m_sweepLength * sweep.m_sweepLength;
    sweep.m_sweepEnd = origin.Add3(sweep.m_sweep);
    sweep.m_kinds = kinds;
    return sweep;
}

Vector4 HazardSweep::Separation(const Vector4& position, const Vector4& velocity) const
{
    const Vector4 objectSweep = velocity.Scale3(m_timeSpan);
    const bool queryStill = m_speed <= kBarelyMoving;
    if (objectSweep.Dot3(objectSweep) <= kBarelyMoving)
    {
        const float t = m_direction.Dot3(position) - m_originDotDirection;
        Vector4 closest = m_origin;
        if (queryStill || t < 0.0f)
            closest = m_origin;
        else if (t > m_sweepLength)
            closest = m_sweepEnd;
        else
            closest = m_origin.Add3(m_direction.Scale3(t));
        return position.Subtract(closest);
    }

    const float objectSpeed = velocity.Length3();
    const Vector4 objectUnit =
        objectSpeed > kBarelyMoving ? velocity.Scale3(1.0f / objectSpeed) : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    const float objectLength = objectSpeed * m_timeSpan;
    if (queryStill)
        return ClosestOnSegment(position, objectUnit, objectLength, m_origin).Subtract(m_origin);

    // Both move: the closest points of the two lines, when both fall inside their segments.
    const Vector4 normal = m_sweep.Cross(objectSweep);
    const float normalSquared = normal.Dot3(normal);
    // Parallel paths have a zero normal, so scale, s and u become 0 and fail the strict tests
    // below, leaving the answer to the end points.
    const float scale = normalSquared != 0.0f ? 1.0f / normalSquared : 0.0f;
    const Vector4 between = position.Subtract(m_origin);
    // s and u are fractions of the two travels. A query from (0, 0, 0) sweeping (10, 0, 0) and an
    // object from (5, 0, -5) sweeping (0, 0, 10) give s = u = 0.5, meeting at (5, 0, 0) with no
    // gap.
    const float s = between.Cross(objectSweep).Dot3(normal) * scale;
    const float u = between.Cross(m_sweep).Dot3(normal) * scale;
    if (s > 0.0f && s < 1.0f && u > 0.0f && u < 1.0f)
        return position.Add3(objectSweep.Scale3(u)).Subtract(m_origin.Add3(m_sweep.Scale3(s)));

    // Otherwise the closest of the four ends against the other path.
    const Vector4 objectEnd = position.Add3(objectSweep);
    const PointPair pairs[4] = {
        {m_origin, ClosestOnSegment(position, objectUnit, objectLength, m_origin)},
        {m_sweepEnd, ClosestOnSegment(position, objectUnit, objectLength, m_sweepEnd)},
        {ClosestOnSegment(m_origin, m_direction, m_sweepLength, position), position},
        {ClosestOnSegment(m_origin, m_direction, m_sweepLength, objectEnd), objectEnd},
    };
    const PointPair* best = &pairs[0];
    float bestGap = SquaredGap(pairs[0]);
    for (const PointPair& pair : pairs)
    {
        const float gap = SquaredGap(pair);
        if (gap < bestGap)
        {
            bestGap = gap;
            best = &pair;
        }
    }
    return best->m_object.Subtract(best->m_query);
}

bool HazardSweep::Hits(int32_t kind, const PositionedObject& object) const
{
    if (kind < 0 || kind >= EHazardKind_Count || m_kinds[size_t(kind)] == 0)
        return false;
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    object.GetPosition(position);
    const float reach = m_radius + object.GetRadius();
    const Vector4 fromOrigin = position.Subtract(m_origin);
    // Cheap rejection by starting distance: an object at reach plus 100 or more from the origin is
    // skipped, however long the sweep.
    const float far = reach + 100.0f;
    if (!(fromOrigin.Dot3(fromOrigin) < far * far))
        return false;
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    object.GetVelocity(velocity);
    const Vector4 separation = Separation(position, velocity);
    // The gap is judged on the ground and in height apart. With reach 3, a ground offset of 2 and
    // 2 gives 8 < 9 and touches, provided the height gap is below the object's height plus the
    // tolerance.
    return separation.x * separation.x + separation.z * separation.z < reach * reach &&
           std::fabs(separation.y) < object.GetHeight() + m_heightTolerance;
}
