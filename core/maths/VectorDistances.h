#pragma once

#include "core/maths/Vector4.h"

/// The squared distance between two points over x, y and z.
inline float DistanceSquared3(const Vector4& a, const Vector4& b)
{
    const Vector4 d = a.Subtract(b);
    return d.Dot3(d);
}
