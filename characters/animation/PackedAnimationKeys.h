#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// The rotation key of a clip track in 32 bits: a unit quaternion with w ≥ 0.
///   bits 0-2: signs of x, y and z (1 positive);
///   bits 3-13: s, with s' = s / 2047 and w = 1 − s'²;
///   bits 14-31: n, a direction in the positive octant: ring a = ⌊√n⌋ (0-511), position k = n − a²
///   (0-2a), θ = a·(π/2)/511, φ = k·(π/2)/(2a) (0 when a = 0).
/// With h = √(1 − w²), e = sin θ sin φ, d = sin θ cos φ and f = √(1 − d² − e²):
/// (x, y, z) = (±e·h, ±f·h, ±d·h).
namespace PackedQuaternion
{
inline constexpr uint32_t kSignBits = 3;
inline constexpr uint32_t kScalarShift = 3;
inline constexpr uint32_t kScalarMask = 0x7FF;
inline constexpr uint32_t kDirectionShift = 14;
inline constexpr uint32_t kMaxRing = 511;
inline constexpr float kScalarStep = 0.0004885198f; ///< 1/2047
inline constexpr float kRingAngle = 0.0030739654f;  ///< (π/2)/511

Quaternion Decode(uint32_t packed);
} // namespace PackedQuaternion

/// The position key of a clip track: three signed 16-bit values in units of 1/1024; w = 0.
namespace PackedPosition
{
inline constexpr uint32_t kSize = 6;

Vector4 Decode(const uint8_t* bytes);
} // namespace PackedPosition
