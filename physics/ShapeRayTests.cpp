/*
 * Finds where a line enters and leaves a box, cylinder or sphere, and picks the nearest hit of a
 * ray among the shapes of a set. CastRayAgainstShapeSet calls CrossShapeWithLine for each shape it
 * tries; that moves the line into the shape's own space, runs the matching Cross helper and turns
 * the normal back to world space. Entry and exit are distances along the direction and may be
 * negative, so the caster itself rejects shapes that lie behind the origin. A radius above zero
 * sweeps a ball instead of a point by growing the shape's dimensions.
 */
#include "physics/ShapeRayTests.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{

constexpr float kInfinity = std::numeric_limits<float>::infinity();
/// Direction components smaller than this are parallel to a slab.
constexpr float kParallelLimit = 1e-12f;

/// Crosses the line with the slab |p_axis| <= half; false when a parallel line lies outside.
bool CrossSlab(float origin, float direction, float half, float& entry, float& exit, bool& entered)
{
    entered = false;
    if (std::fabs(direction) < kParallelLimit)
        return std::fabs(origin) <= half;
    float near = (-half - origin) / direction;
    float far = (half - origin) / direction;
    if (near > far)
        std::swap(near, far);
    if (near > entry)
    {
        entry = near;
        entered = true;
    }
    if (far < exit)
        exit = far;
    // An empty interval means the line left one slab before it entered another, so it misses the
    // shape.
    return entry <= exit;
}

float Component(const Vector4& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Vector4 Axis(int axis, float sign)
{
    Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = sign < 0.0f ? -1.0f : 1.0f;
    return v;
}

/// The normal of the nearest face for a point inside a shape (shape space).
Vector4 InsideNormal(const CollisionShape& shape, const Vector4& extents, const Vector4& p)
{
    switch (shape.GetKind())
    {
    case ECollisionShapeKind_Box:
    {
        int best = 0;
        float bestDepth = kInfinity;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float depth = Component(extents, axis) - std::fabs(Component(p, axis));
            if (depth > 0.0f && depth < bestDepth)
            {
                bestDepth = depth;
                best = axis;
            }
        }
        return Axis(best, Component(p, best));
    }
    case ECollisionShapeKind_Cylinder:
    {
        const float radial = std::sqrt(p.x * p.x + p.z * p.z);
        // On the axis there is no radial direction to divide by, so a cap is chosen there even
        // when the side is nearer.
        if (extents.x - radial < extents.y - std::fabs(p.y) && radial > 0.0f)
            return {p.x / radial, 0.0f, p.z / radial, 0.0f};
        return Axis(1, p.y);
    }
    default:
    {
        const float length = p.Length3();
        // The centre of a sphere has no nearest direction; +y stands in for it.
        return length > 0.0f ? Vector4(p.x / length, p.y / length, p.z / length, 0.0f) : Axis(1, 1.0f);
    }
    }
}

bool CrossBox(const Vector4& half, const Vector4& o, const Vector4& d, float& entry, float& exit, Vector4& normal)
{
    entry = -kInfinity;
    exit = kInfinity;
    int entryAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        bool entered = false;
        // The last axis to raise the entry is the face the line comes in through; on a tie the
        // earlier axis keeps it.
        if (!CrossSlab(Component(o, axis), Component(d, axis), Component(half, axis), entry, exit, entered))
            return false;
        if (entered)
            entryAxis = axis;
    }
    if (entryAxis >= 0)
        normal = Axis(entryAxis, -Component(d, entryAxis));
    // Without an entry axis, which takes a direction parallel to all three slabs, the caller's
    // normal is left as it was.
    return true;
}

// Solves the quadratic with its leading term taken as 1, so the direction must have unit length.
// For radius 1, origin (-3, 0, 0) and direction (1, 0, 0), b is -3, c is 8 and disc is 1, giving
// entry 2 and exit 4.
bool CrossSphere(float radius, const Vector4& o, const Vector4& d, float& entry, float& exit, Vector4& normal)
{
    const float b = o.Dot3(d);
    const float c = o.Dot3(o) - radius * radius;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    entry = -b - root;
    exit = -b + root;
    const Vector4 p = o.Add3(d.Scale3(entry));
    normal = p.Divide3(radius);
    return true;
}

bool CrossCylinder(float radius, float halfHeight, const Vector4& o, const Vector4& d, float& entry, float& exit,
                   Vector4& normal)
{
    entry = -kInfinity;
    exit = kInfinity;
    bool fromCap = false;
    // The cylinder stands along y: the two caps form a slab, and its interval is then cut down by
    // the endless round side.
    if (!CrossSlab(o.y, d.y, halfHeight, entry, exit, fromCap))
        return false;
    const float a = d.x * d.x + d.z * d.z;
    const float b = o.x * d.x + o.z * d.z;
    const float c = o.x * o.x + o.z * o.z - radius * radius;
    bool fromSide = false;
    if (a < kParallelLimit)
    {
        // The line runs along the axis, so it is either within the radius all the way or never;
        // inside, the cap interval stands as it is.
        if (c > 0.0f)
            return false;
    }
    else
    {
        const float disc = b * b - a * c;
        if (disc < 0.0f)
            return false;
        const float root = std::sqrt(disc);
        const float near = (-b - root) / a;
        const float far = (-b + root) / a;
        // The side is the entry face only if it is reached after the cap plane; otherwise the line
        // is already within the radius when it passes the cap.
        if (near > entry)
        {
            entry = near;
            fromSide = true;
        }
        if (far < exit)
            exit = far;
        if (entry > exit)
            return false;
    }
    if (fromSide)
    {
        const Vector4 p = o.Add3(d.Scale3(entry));
        normal = {p.x / radius, 0.0f, p.z / radius, 0.0f};
    }
    else
    {
        normal = Axis(1, -d.y);
    }
    return true;
}

} // namespace

// Read the result only after true: a miss can leave entry and exit half written, and the normal is
// not set.
bool CrossShapeWithLine(const CollisionShape& shape, const Matrix44& bodyTransform, const Vector4& origin,
                        const Vector4& direction, float radius, ShapeRayCrossing& out)
{
    const Matrix44 shapeToWorld = Matrix44::Multiply(shape.GetLocalMatrix(), bodyTransform);
    Matrix44 worldToShape;
    worldToShape.AssignAffineInverse(shapeToWorld);
    const Vector4 o = worldToShape.TransformPoint(origin);
    const Vector4 d = worldToShape.TransformDirection(direction);
    const Vector4& dims = shape.m_dimensions;
    Vector4 extents(dims.x + radius, dims.y + radius, dims.z + radius, 0.0f);
    Vector4 normal(0.0f, 1.0f, 0.0f, 0.0f);
    bool crossed = false;
    switch (shape.GetKind())
    {
    case ECollisionShapeKind_Box:
        crossed = CrossBox(extents, o, d, out.m_entry, out.m_exit, normal);
        break;
    case ECollisionShapeKind_Cylinder:
        crossed = CrossCylinder(extents.x, extents.y, o, d, out.m_entry, out.m_exit, normal);
        break;
    case ECollisionShapeKind_Sphere:
        crossed = CrossSphere(extents.x, o, d, out.m_entry, out.m_exit, normal);
        break;
    default:
        return false;
    }
    if (!crossed)
        return false;
    // The origin lies inside, so the face the line entered through is behind it; the nearest face
    // gives the normal instead.
    if (out.m_entry < 0.0f && out.m_exit >= 0.0f)
        normal = InsideNormal(shape, extents, o);
    out.m_normal = shapeToWorld.TransformDirection(normal);
    return true;
}

float CastRayAgainstShapeSet(const ShapeSet& shapeSet, const Matrix44& bodyTransform, const Vector4& origin,
                             const Vector4& direction, float bestDistance, int32_t& outSurface, Vector4& outNormal,
                             int32_t& outShapeIndex, float radius)
{
    const CollisionShape* const first = shapeSet.GetShape(0);
    // With several shapes, shape 0 serves as the bound of the others: if it is disabled, missed,
    // behind the origin or no nearer than the best distance, the rest are not tried.
    if (first == nullptr || !first->IsEnabled())
        return bestDistance;
    ShapeRayCrossing crossing{};
    if (!CrossShapeWithLine(*first, bodyTransform, origin, direction, radius, crossing) ||
        !(crossing.m_entry < bestDistance) || crossing.m_exit < 0.0f)
        return bestDistance;
    // A lone shape is its own bound and is reported itself, with the distance raised to 0 when the
    // origin is inside.
    if (shapeSet.GetCount() == 1)
    {
        outSurface = first->GetSurface();
        outNormal = crossing.m_normal;
        outShapeIndex = 0;
        return crossing.m_entry > 0.0f ? crossing.m_entry : 0.0f;
    }
    float best = bestDistance;
    int32_t winner = -1;
    Vector4 winnerNormal(0.0f, 1.0f, 0.0f, 0.0f);
    for (int32_t index = 1; index < static_cast<int32_t>(shapeSet.GetCount()); ++index)
    {
        const CollisionShape* const shape = shapeSet.GetShape(index);
        if (!shape->IsEnabled() || !CrossShapeWithLine(*shape, bodyTransform, origin, direction, radius, crossing) ||
            crossing.m_exit < 0.0f)
            continue;
        // Nothing can be nearer than a shape that holds the origin, so the search ends here and
        // the lowest such index wins.
        if (crossing.m_entry <= 0.0f)
        {
            outSurface = shape->GetSurface();
            outNormal = crossing.m_normal;
            outShapeIndex = index;
            return 0.0f;
        }
        if (crossing.m_entry < best)
        {
            best = crossing.m_entry;
            winner = index;
            winnerNormal = crossing.m_normal;
        }
    }
    // The bound was crossed but no shape within it was hit nearer; the outputs stay untouched and
    // the unchanged distance tells the caller so.
    if (winner < 0)
        return bestDistance;
    outSurface = shapeSet.GetShape(winner)->GetSurface();
    outNormal = winnerNormal;
    outShapeIndex = winner;
    return best;
}
