#pragma once

#include "physics/collision/CollisionShape.h"
#include "physics/collision/ShapeSet.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Where a line (origin, unit direction) crosses one shape swept by a radius, in distances along the
/// direction. An entry below 0 with an exit at or above 0 means the origin lies inside.
struct ShapeRayCrossing
{
    float m_entry;
    float m_exit;
    /// World normal of the entry face; for an origin inside, the normal of the nearest face.
    Vector4 m_normal;
};

/// Crosses a line with one shape placed by its local matrix then `bodyTransform`; the shape's
/// dimensions grow by `radius`. False when the line misses the shape.
bool CrossShapeWithLine(const CollisionShape& shape, const Matrix44& bodyTransform, const Vector4& origin,
                        const Vector4& direction, float radius, ShapeRayCrossing& out);

/// The segment test of the ray queries: the first shape (the enclosing one) first, then the detail
/// shapes; a segment starting inside a detail shape ends the search at once at distance 0. Answers
/// the hit distance with the winner's surface, world normal and shape index, or `bestDistance`
/// (outputs untouched) when nothing nearer than `bestDistance` is hit. Disabled shapes are skipped.
float CastRayAgainstShapeSet(const ShapeSet& shapeSet, const Matrix44& bodyTransform, const Vector4& origin,
                             const Vector4& direction, float bestDistance, int32_t& outSurface, Vector4& outNormal,
                             int32_t& outShapeIndex, float radius);
