#pragma once

#include <cmath>

#include "core/maths/Vector4.h"

/// The distance between two points over the ground, their heights left out.
inline float GroundDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}
