#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// Plane through three points, (n.x, n.y, n.z, d) with n = (p1 − p0) × (p2 − p0) and d = −n·p0.
/// n is scaled to unit length unless the outline is too small for that to be reliable
/// (n·n at most kPlaneNormaliseMinimum), in which case it stays as it is: only the sign of a
/// plane's value is ever used, so an unscaled plane still sorts points correctly.
Vector4 PlaneFromPoints(const Vector4& p0, const Vector4& p1, const Vector4& p2);

/// Squared normal length above which PlaneFromPoints scales the normal to unit length.
inline constexpr float kPlaneNormaliseMinimum = 0.01f;

/// True when an outline's winding faces the eye; a volume is built from the reversed outline
/// then, so that its front plane faces away from the eye.
bool IsOutlineFacingEye(const Vector4& eye, const Vector4& a0, const Vector4& a1, const Vector4& a2);

/// How large an outline looks from the eye: the product, over the outline's two edges at
/// corner 0, of one minus the absolute cosine of the angle the edge spans. 0 for an outline
/// with a corner on the eye.
float OutlineSizeMeasure(const Vector4& eye, const Vector4& a0, const Vector4& a1, const Vector4& a3);

/// A convex volume around the eye: the cone from the eye through a four-cornered outline,
/// closed by the outline's plane. A point lies in it when no plane's value there is negative.
struct CullVolume
{
    static constexpr uint32_t kCorners = 4;
    static constexpr uint32_t kSidePlanes = 4;
    /// Outside bit of the front plane; side plane i has bit 1 << i.
    static constexpr uint32_t kOutsideFront = 0x10;

    /// The four side planes stored by component: row 0 the x coefficients of sides 0-3, row 1
    /// the y, row 2 the z, row 3 the constant terms, so a point's four side values are one product.
    Vector4 m_sidePlanes[kSidePlanes] = {};
    /// The outline in outline order (after any reversal).
    Vector4 m_corners[kCorners] = {};
    /// The outline's plane, facing away from the eye.
    Vector4 m_frontPlane{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_active = 0;
    /// Zone bits; used by clip volumes only.
    uint32_t m_mask = 0;

    /// Values of side planes 0-3 at a point (or a direction, w = 0), in x, y, z, w.
    Vector4 SideValues(const Vector4& point) const;
    /// Bits 0x01-0x08 for the side planes and 0x10 for the front plane whose value is below 0.
    uint32_t OutsideBits(const Vector4& point) const;
    /// Side plane 0-3 as (a, b, c, d).
    Vector4 GetSidePlane(uint32_t side) const;

    /// Stores the outline, reversed when it faces the eye, and builds the planes from it.
    void Build(const Vector4& eye, const Vector4& a0, const Vector4& a1, const Vector4& a2, const Vector4& a3);
    /// Builds the front and side planes from the stored corners as they stand (no reversal).
    void BuildPlanes(const Vector4& eye);
};

/// Moves P and Q (the two corners of one outline edge lying in the volume) along D to where
/// their line leaves the volume through side plane 0, side plane 1 or the front plane, so the
/// outline reaches across the part of the volume it overlaps. Sides 2 and 3 take no part.
void ExtendThroughVolume(Vector4& p, Vector4& q, const Vector4& d, const CullVolume& volume);
