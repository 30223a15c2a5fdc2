#pragma once

#include <cstdint>

/// The real roots of a cubic: 1 or 3 of them (a repeated root counted as often as it repeats), or
/// 0 when the equation is no cubic (a leading coefficient of 0, or a coefficient that is not finite).
struct CubicRoots
{
    int32_t m_count = 0;
    float m_roots[3] = {};
};

/// Solves a x³ + b x² + c x + d = 0 by Cardano's method. Three real roots come in ascending order.
CubicRoots SolveCubic(float a, float b, float c, float d);
