#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

// The search for a clear spot from which a scripted camera watches a target: a fan of directions
// around the preferred one, each scored by how far the camera could back off and how much of the
// line of sight stays clear.

/// What every placement cast shares: the owner to look through, the collision group and the height
/// of the pass-over surface (a bridge deck) at the target.
struct CameraPlacementCast
{
    const void* m_owner = nullptr;
    uint32_t m_group = 511;
    float m_surface17 = -500.0f;
};

/// Lifts the point 0.5 above the ground under it, and 0.5 above a pass-over surface when nothing lies
/// above the point within 6 units.
void ClampAboveGround(Vector4& point, const CameraPlacementCast& cast);
/// How far a ray gets past the city's trees: it ends where it crosses the pass-over surface from
/// above, or 2 units short of a tree that stands within 2 units of it.
float CastWithTrees(const Vector4& origin, const Vector4& direction, float length, const CameraPlacementCast& cast);
/// The distance (up to `desired`) the camera can back off along the direction, shortened up to
/// four times; false when blocked.
bool FindClearDistance(float& out, const Vector4& origin, const Vector4& direction, float desired,
                       const CameraPlacementCast& cast);
