#pragma once

#include "core/maths/Vector4.h"

/// The slowing of a car that rolls on its wheels with neither drive nor brake: its tyres' rolling
/// and its engine turning over in gear. The tyre model holds a car sideways, and along its heading
/// only near walking pace (the wheels' anchor), so without this a car let go at speed on flat
/// ground would run on at that speed.
namespace CoastDrag
{
/// The slowing at any speed, m/s².
inline constexpr float kRolling = 0.5f;
/// The slowing that grows with the speed along the heading, per second.
inline constexpr float kEngine = 0.04f;

/// The impulse of one sub-step against the travel along the car's forward axis (either way), never
/// more than brings that travel to rest.
Vector4 Impulse(const Vector4& forward, const Vector4& velocity, float mass, float seconds);
} // namespace CoastDrag
