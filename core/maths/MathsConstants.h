#pragma once

/// Angles in single precision, as the game's maths works throughout (radians).
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kHalfPi = 1.57079632679490f;
inline constexpr float kTwoPi = 6.28318530717959f;
