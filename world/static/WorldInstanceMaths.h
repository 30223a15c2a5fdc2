#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// The roots of a·t² + b·t + c = 0 in the stable form: q = -(b + sign(b)·sqrt(b² - 4ac)) / 2, the
/// roots q / a and c / q. A root with a zero divisor is not finite and is reported as absent.
struct QuadraticRoots
{
    uint32_t m_count = 0;
    float m_roots[2] = {0.0f, 0.0f};
};
QuadraticRoots SolveQuadratic(float a, float b, float c);

/// Steps until a debris piece lands from its flight time in seconds (60 updates a second), or -1
/// (rest at once) for a time under 2 updates; a time that is not finite or beyond the timer's
/// range gives -1 as well.
int32_t LandingTimerFromFlightTime(float seconds);

/// The rotation rows taking unit vector `from` to unit vector `to` (row vectors: from·R = to);
/// opposite vectors turn half a turn about an axis perpendicular to both.
Matrix44 RotationBetween(const Vector4& from, const Vector4& to);
