/*
 * Finds where a ray first meets a body's shapes and which face it strikes. CrossShapeWithLine
 * carries the line into one shape's frame, runs the segment cast there and turns the normal back
 * to world space. CastRayAgainstShapeSet uses shape 0 as a cheap gate, then searches the remaining
 * shapes for the nearest entry. A set with a single shape is answered by that shape itself.
 */
#include "physics/queries/ShapeRayTests.h"

#include "physics/queries/SegmentCasts.h"

#include <cmath>
#include <limits>

namespace
{

constexpr float kInfinity = std::numeric_limits<float>::infinity();

float Component(const Vector4& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// A sign of zero counts as positive, so a point on the centre plane still gets a unit normal.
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
            // Extents 2, 1, 3 and point (1.5, 0.2, 0) give depths 0.5, 0.8 and 3, so the x face
            // wins. Depths of zero or less are passed over, and if none is positive the x axis
            // stays chosen.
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
        // The side wins when it is strictly nearer than the cap; on the axis there is no radial
        // direction to divide by, so the cap is used.
        if (extents.x - radial < extents.y - std::fabs(p.y) && radial > 0.0f)
            return {p.x / radial, 0.0f, p.z / radial, 0.0f};
        return Axis(1, p.y);
    }
    default:
    {
        const float length = p.Length3();
        return length > 0.0f ? Vector4(p.x / length, p.y / length, p.z / length, 0.0f) : Axis(1, 1.0f);
    }
    }
}

} // namespace

bool CrossShapeWithLine(const CollisionShape& shape, const Matrix44& bodyTransform, const Vector4& origin,
                        const Vector4& direction, float radius, ShapeRayCrossing& out)
{
    // Row-vector order: the shape's local placement applies first, then the body's.
    const Matrix44 shapeToWorld = Matrix44::Multiply(shape.GetLocalMatrix(), bodyTransform);
    Matrix44 worldToShape;
    worldToShape.AssignAffineInverse(shapeToWorld);
    const Vector4 o = worldToShape.TransformPoint(origin);
    const Vector4 d = worldToShape.TransformDirection(direction);
    const Vector4& dims = shape.m_dimensions;
    const Vector4 extents(dims.x + radius, dims.y + radius, dims.z + radius, 0.0f);
    SegmentCast cast{};
    if (CastSegmentShape(shape.GetKind(), dims, o, d, radius, cast) != kSegmentCastHit)
        return false;
    out.m_entry = cast.m_entry;
    out.m_exit = cast.m_exit;
    Vector4 normal = cast.m_normal;
    // With the origin inside, the cast's normal belongs to a face behind it, so the nearest face
    // of the inflated shape replaces it.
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
    // A missing or disabled first shape ends the test for the whole set, detail shapes included.
    if (first == nullptr || !first->IsEnabled())
        return bestDistance;
    ShapeRayCrossing crossing{};
    // The first shape also culls by distance: when its entry is not nearer than the best so far,
    // the shapes it encloses are not tried.
    if (!CrossShapeWithLine(*first, bodyTransform, origin, direction, radius, crossing) ||
        !(crossing.m_entry < bestDistance) || crossing.m_exit < 0.0f)
        return bestDistance;
    if (shapeSet.GetCount() == 1)
    {
        outSurface = first->GetSurface();
        outNormal = crossing.m_normal;
        outShapeIndex = 0;
        // An origin inside gives a negative entry, which is reported as distance 0.
        return crossing.m_entry > 0.0f ? crossing.m_entry : 0.0f;
    }
    float best = bestDistance;
    int32_t winner = -1;
    Vector4 winnerNormal(0.0f, 1.0f, 0.0f, 0.0f);
    // Starts at 1 because shape 0 merely encloses the others here; crossing it without striking a
    // detail shape is no hit.
    for (int32_t index = 1; index < static_cast<int32_t>(shapeSet.GetCount()); ++index)
    {
        const CollisionShape* const shape = shapeSet.GetShape(index);
        if (!shape->IsEnabled() || !CrossShapeWithLine(*shape, bodyTransform, origin, direction, radius, crossing) ||
            crossing.m_exit < 0.0f)
            continue;
        if (crossing.m_entry <= 0.0f)
        {
            outSurface = shape->GetSurface();
            outNormal = crossing.m_normal;
            outShapeIndex = index;
            return 0.0f;
        }
        // Strict, so the lower index wins a tie: with best 10 and entries 7, 4, 4 for shapes 1 to
        // 3, shape 2 wins.
        if (crossing.m_entry < best)
        {
            best = crossing.m_entry;
            winner = index;
            winnerNormal = crossing.m_normal;
        }
    }
    if (winner < 0)
        return bestDistance;
    outSurface = shapeSet.GetShape(winner)->GetSurface();
    outNormal = winnerNormal;
    outShapeIndex = winner;
    return best;
}
