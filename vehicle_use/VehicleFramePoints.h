#pragma once

// A vector read as a direction (w 0) or as a point (w 1), for the frame arithmetic of getting
// into and out of vehicles.
#include "core/maths/Vector4.h"

namespace VehicleFramePoints
{
inline Vector4 Dir(const Vector4& v)
{
    return Vector4{v.x, v.y, v.z, 0.0f};
}

inline Vector4 Point(const Vector4& v)
{
    return Vector4{v.x, v.y, v.z, 1.0f};
}
} // namespace VehicleFramePoints
