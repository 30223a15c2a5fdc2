/*
 * Opposes only the part of the velocity along `forward`, which must have unit length; sideways
 * travel is untouched.
 */
#include "vehicles/dynamics/CoastDrag.h"

#include <algorithm>
#include <cmath>

Vector4 CoastDrag::Impulse(const Vector4& forward, const Vector4& velocity, float mass, float seconds)
{
    const float along = forward.Dot3(velocity);
    const float speed = std::fabs(along);
    if (!(mass > 0.0f) || !(speed > 0.0f))
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // At 20 m/s the rate is 0.5 + 0.04 * 20 = 1.3 m/s².
    const float slowing = std::min((kRolling + kEngine * speed) * seconds, speed);
    return forward.Scale3(along > 0.0f ? -mass * slowing : mass * slowing);
}
