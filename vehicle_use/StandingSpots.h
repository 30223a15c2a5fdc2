#pragma once

#include "core/maths/Vector4.h"

// Where near a point a character can stand: a segment clear of the world, a spot with room for a
// standing character over the ground, and the search for one in rings around a point.

/// Whether a ray from `from` to `to` (its length over all four components) against collision mask
/// 32 hits nothing; a segment of no length is clear.
bool IsSegmentClear(const Vector4& from, const Vector4& to);
/// Whether a character may stand at `candidate`, reached from `origin`: room for its body, static
/// ground within 15 m below (the candidate is lowered onto it) and a clear line from the origin at
/// knee height or from 2 m higher.
bool IsStandingSpotFree(const Vector4& origin, Vector4& candidate);
/// The first free spot on rings 1 to 10 of a 0.75 m grid around the point (the centre is never
/// tried); the point moves there. False, and the point unchanged, when there is none.
bool FindFreeStandingSpot(Vector4& point);
