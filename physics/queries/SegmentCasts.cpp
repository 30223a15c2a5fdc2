/*
 * Intersects an infinite line with a box, cylinder or sphere in the shape's own frame, giving the
 * parameters where it enters and leaves. CastSegmentShape picks the routine by kind. Box and
 * cylinder narrow one SlabInterval surface by surface, while the sphere works from the line's
 * closest approach to the centre. No segment length is applied here, so an entry or exit may be
 * negative or lie beyond the caller's range, and the caller has to judge both.
 */
#include "physics/queries/SegmentCasts.h"

#include "physics/collision/CollisionShape.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
/// A direction component (or, radially, a squared length) smaller than this runs along the slab.
constexpr float kParallelLimit = 0.00001f;
/// Squared length below which a direction is no direction at all.
constexpr float kNoDirectionSquared = 1e-20f;

/// The current interval of a slab run; `m_started` once a slab has set it.
struct SlabInterval
{
    // The infinite bounds survive while the direction runs along each slab tested so far, so a hit
    // can carry an infinite entry and exit.
    float m_entry = -kInfinity;
    float m_exit = kInfinity;
    bool m_started = false;
};

/// Crosses the slab |p| <= half. Returns false on a miss; `entered` when this slab moved the entry.
bool CrossSlab(float origin, float direction, float half, SlabInterval& interval, bool& entered)
{
    entered = false;
    // Dividing by such a small component would blow up. The line keeps its place within this slab,
    // so it either misses outright or leaves the interval as it was.
    if (std::fabs(direction) < kParallelLimit)
        return std::fabs(origin) <= half;
    // With half 1, origin 3 and direction -1, t0 is 4 and t1 is 2. A negative direction swaps the
    // faces, hence the ordering below.
    const float t0 = (-half - origin) / direction;
    const float t1 = (half - origin) / direction;
    const float entry = t0 < t1 ? t0 : t1;
    const float exit = t0 < t1 ? t1 : t0;
    if (!interval.m_started)
    {
        interval = {entry, exit, true};
        entered = true;
        return true;
    }
    // The comparisons are strict, so intervals that meet in a single point, as at an edge, still
    // count as a hit.
    if (entry > interval.m_exit || interval.m_entry > exit)
        return false;
    // On equal entries the earlier slab keeps the normal.
    if (entry > interval.m_entry)
    {
        interval.m_entry = entry;
        entered = true;
    }
    if (exit < interval.m_exit)
        interval.m_exit = exit;
    return true;
}

/// The unit axis `axis` signed against the direction component `d`.
Vector4 AxisAgainst(int axis, float d)
{
    Vector4 normal(0.0f, 0.0f, 0.0f, 0.0f);
    // The sign makes the normal face the oncoming line. Callers ask after the slab has set an
    // entry, so d is not near zero here.
    normal[axis] = d < 0.0f ? 1.0f : -1.0f;
    return normal;
}
} // namespace

int32_t CastSegmentBox(const Vector4& dimensions, const Vector4& origin, const Vector4& direction, float inflation,
                       SegmentCast& out)
{
    SlabInterval interval;
    Vector4 normal(0.0f, 1.0f, 0.0f, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        bool entered = false;
        // Adding the inflation to each half extent keeps the corners square; they are not rounded
        // as a true sweep of a sphere would be.
        if (!CrossSlab(origin[axis], direction[axis], dimensions[axis] + inflation, interval, entered))
            return kSegmentCastMiss;
        if (entered)
            normal = AxisAgainst(axis, direction[axis]);
    }
    out.m_entry = interval.m_entry;
    out.m_exit = interval.m_exit;
    out.m_normal = normal;
    return kSegmentCastHit;
}

int32_t CastSegmentCylinder(const Vector4& dimensions, const Vector4& origin, const Vector4& direction,
                            float inflation, SegmentCast& out)
{
    const float radius = dimensions.x + inflation;
    // Written as a negation so that a NaN radius misses too.
    if (!(radius > 0.0f))
        return kSegmentCastMiss;
    SlabInterval interval;
    bool entered = false;
    if (!CrossSlab(origin.y, direction.y, dimensions.y + inflation, interval, entered))
        return kSegmentCastMiss;
    Vector4 normal = entered ? AxisAgainst(1, direction.y) : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    // Coefficients of a*t*t + 2*b*t + c = 0 in the xz plane. With b halved, the roots are (-b ±
    // sqrt(b*b - a*c)) / a. For radius 1, origin x -3 and direction x 1: a 1, b -3, c 8, so the
    // roots are 2 and 4.
    const float a = direction.x * direction.x + direction.z * direction.z;
    const float b = origin.x * direction.x + origin.z * direction.z;
    const float c = origin.x * origin.x + origin.z * origin.z - radius * radius;
    if (a < kParallelLimit)
    {
        // The line runs along the axis: a positive c puts it outside the circle, otherwise the
        // caps alone bound the interval.
        if (c > 0.0f)
            return kSegmentCastMiss;
    }
    else
    {
        const float discriminant = b * b - a * c;
        if (discriminant < 0.0f)
            return kSegmentCastMiss;
        const float root = std::sqrt(discriminant);
        const float entry = (-b - root) / a;
        const float exit = (-b + root) / a;
        if (exit < interval.m_entry || entry > interval.m_exit)
            return kSegmentCastMiss;
        // Entering the side after the cap slab means the side is the face struck; the point
        // divided by the radius is already a unit normal.
        if (entry > interval.m_entry)
        {
            interval.m_entry = entry;
            normal = Vector4((origin.x + entry * direction.x) / radius, 0.0f, (origin.z + entry * direction.z) / radius,
                             0.0f);
        }
        if (exit < interval.m_exit)
            interval.m_exit = exit;
    }
    out.m_entry = interval.m_entry;
    out.m_exit = interval.m_exit;
    out.m_normal = normal;
    return kSegmentCastHit;
}

int32_t CastSegmentSphere(const Vector4& dimensions, const Vector4& origin, const Vector4& direction, float inflation,
                          SegmentCast& out)
{
    const float radius = dimensions.x + inflation;
    const float directionSquared = direction.Dot3(direction);
    if (!(radius > 0.0f) || directionSquared < kNoDirectionSquared)
        return kSegmentCastMiss;
    // The closest approach as the casts are asked with unit directions.
    const Vector4 closest = origin.Subtract(direction.Scale3(origin.Dot3(direction)));
    // Squared distance from the centre to the line, which holds for a unit direction.
    const float m = closest.Dot3(closest);
    if (m > radius * radius)
        return kSegmentCastMiss;
    // Half the chord inside the sphere, by Pythagoras: radius 5 and m 9 give u 4, so the line
    // enters 4 before the closest point and leaves 4 after it.
    const float u = std::sqrt((radius * radius - m) / directionSquared);
    const Vector4 entryPoint = closest.Subtract(direction.Scale3(u));
    const Vector4 exitPoint = closest.Add3(direction.Scale3(u));
    out.m_entry = direction.Dot3(entryPoint.Subtract(origin));
    out.m_exit = direction.Dot3(exitPoint.Subtract(origin));
    out.m_normal = Vector4(entryPoint.x / radius, entryPoint.y / radius, entryPoint.z / radius, 0.0f);
    return kSegmentCastHit;
}

int32_t CastSegmentShape(uint8_t kind, const Vector4& dimensions, const Vector4& origin, const Vector4& direction,
                         float inflation, SegmentCast& out)
{
    switch (kind)
    {
    case ECollisionShapeKind_Box:
        return CastSegmentBox(dimensions, origin, direction, inflation, out);
    case ECollisionShapeKind_Cylinder:
        return CastSegmentCylinder(dimensions, origin, direction, inflation, out);
    case ECollisionShapeKind_Sphere:
        return CastSegmentSphere(dimensions, origin, direction, inflation, out);
    default:
        return kSegmentCastMiss;
    }
}
