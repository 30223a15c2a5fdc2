#pragma once

#include <cmath>
#include <numbers>

/// The angle brought into [-π, π].
inline float WrapAngle(float angle)
{
    constexpr float kHalfTurn = std::numbers::pi_v<float>;
    if (!std::isfinite(angle))
        return 0.0f;
    angle = std::remainder(angle, 2.0f * kHalfTurn);
    return angle > kHalfTurn ? angle - 2.0f * kHalfTurn : (angle < -kHalfTurn ? angle + 2.0f * kHalfTurn : angle);
}

/// The heading of the ground direction (dx, dz).
inline float HeadingOf(float dx, float dz)
{
    return std::atan2(dx, dz);
}

/// How far the heading lies past the bearing of (dx, dz), in [-π, π]: positive when the point lies
/// to the side a negative steer turns toward.
inline float HeadingLessBearing(float heading, float dx, float dz)
{
    return WrapAngle(heading - HeadingOf(dx, dz));
}
