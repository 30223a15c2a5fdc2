#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// Answers of the segment casts.
inline constexpr int32_t kSegmentCastHit = 1;
inline constexpr int32_t kSegmentCastMiss = 0;

/// Where a line crosses one shape, in multiples of the direction along it, with the entry normal in
/// the shape's own frame. An entry below 0 with an exit at or above 0 means the origin lies inside.
struct SegmentCast
{
    float m_entry;
    float m_exit;
    Vector4 m_normal;
};

// Segment casts in the shape's local frame; the shape grows by `inflation` on every side. Each answers
// kSegmentCastHit with `out` filled, or kSegmentCastMiss (out undefined).

/// Box of half extents `dimensions` x, y, z: the slab test over the three axes.
int32_t CastSegmentBox(const Vector4& dimensions, const Vector4& origin, const Vector4& direction, float inflation,
                       SegmentCast& out);
/// Cylinder of radius `dimensions`.x and half height `dimensions`.y about local y: the y slab, then the
/// radial quadratic.
int32_t CastSegmentCylinder(const Vector4& dimensions, const Vector4& origin, const Vector4& direction,
                            float inflation, SegmentCast& out);
/// Sphere of radius `dimensions`.x about the local origin.
int32_t CastSegmentSphere(const Vector4& dimensions, const Vector4& origin, const Vector4& direction, float inflation,
                          SegmentCast& out);
/// The cast of the shape kind (ECollisionShapeKind); any other kind misses.
int32_t CastSegmentShape(uint8_t kind, const Vector4& dimensions, const Vector4& origin, const Vector4& direction,
                         float inflation, SegmentCast& out);
