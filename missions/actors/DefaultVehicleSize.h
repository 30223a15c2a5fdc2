#pragma once

// The size a mission vehicle is taken to have while no vehicle stands for it, and the seat and door
// points of that size.
#include "core/maths/Vector4.h"

#include <cstdint>

struct DefaultVehicleSize
{
    static constexpr float kWidth = 2.0f;
    static constexpr float kHeight = 1.5f;
    static constexpr float kLength = 5.0f;

    /// Seat or door n (0-7) in the vehicle's frame: the even ones on the left, 0-3 ahead, 4-7
    /// behind, at 0.6 of the width across and 0.4 of the length along; others the origin.
    static Vector4 SeatPoint(int32_t seat)
    {
        if (seat < 0 || seat > 7)
            return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        const float x = ((seat & 1) != 0 ? 0.6f : -0.6f) * kWidth;
        const float z = (seat < 4 ? 0.4f : -0.4f) * kLength;
        return Vector4{x, 0.0f, z, 1.0f};
    }
};
