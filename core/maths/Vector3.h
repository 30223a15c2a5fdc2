#pragma once

#include "core/maths/Vector4.h"

#include <cmath>

/// Three floats, for records that store x, y, z without a fourth component.
struct Vector3
{
    float x;
    float y;
    float z;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    /// x, y, z over their length; the zero vector stays zero.
    Vector3 Normalised() const
    {
        const float lengthSquared = x * x + y * y + z * z;
        if (lengthSquared == 0.0f)
            return {0.0f, 0.0f, 0.0f};
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        return {x * inverse, y * inverse, z * inverse};
    }

    /// (x - x', y - y', z - z', 0) as a direction.
    Vector4 Subtract(const Vector3& other) const { return {x - other.x, y - other.y, z - other.z, 0.0f}; }
};

static_assert(sizeof(Vector3) == 12, "Vector3 is three packed floats");
