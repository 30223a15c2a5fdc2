/*
 * Expands the packed rotation and position keys of clip tracks into maths types, keeping no state;
 * a rotation is rebuilt from w, an octant direction scaled to complete the unit length, and three
 * signs.
 */
#include "characters/animation/PackedAnimationKeys.h"

#include "characters/animation/AnimationFormat.h"
#include "core/maths/FastTrig.h"
#include "core/maths/MathsConstants.h"

#include <cmath>

namespace PackedQuaternion
{
Quaternion Decode(uint32_t packed)
{
    const float s = float((packed >> kScalarShift) & kScalarMask) * kScalarStep;
    const float w = 1.0f - s * s;
    const uint32_t n = packed >> kDirectionShift;
    uint32_t a = uint32_t(std::sqrt(double(n)));
    // The square root of a large integer may round up past the ring.
    while (a * a > n)
        --a;
    // For n = 7 the root gives ring a = 2 and k = 3, so phi is three quarters of a right angle;
    // the largest n, 262143, gives a = 511 and k = 1022.
    const uint32_t k = n - a * a;
    const float theta = float(a) * kRingAngle;
    const float phi = a == 0 ? 0.0f : float(k) * kHalfPi / float(2 * a);
    const float sinTheta = FastSin(theta);
    const float sinPhi = FastSin(phi);
    const float e = sinTheta * sinPhi;
    const float cosPhiSquared = 1.0f - sinPhi * sinPhi;
    const float d = sinTheta * std::sqrt(cosPhiSquared > 0.0f ? cosPhiSquared : 0.0f);
    // An inexact sine or rounding could push d² + e² past 1; the clamp keeps the square root from
    // giving NaN.
    const float radicand = 1.0f - d * d - e * e;
    const float f = radicand > 0.0f ? std::sqrt(radicand) : 0.0f;
    const float hSquared = 1.0f - w * w;
    const float h = hSquared > 0.0f ? std::sqrt(hSquared) : 0.0f;
    const float x = (packed & 1u) != 0 ? e * h : -e * h;
    const float y = (packed & 2u) != 0 ? f * h : -f * h;
    const float z = (packed & 4u) != 0 ? d * h : -d * h;
    return Quaternion(x, y, z, w);
}
} // namespace PackedQuaternion

namespace PackedPosition
{
Vector4 Decode(const uint8_t* bytes)
{
    return Vector4(float(AnimationFormat::Read<int16_t>(bytes)) * AnimationFormat::kPositionUnit,
                   float(AnimationFormat::Read<int16_t>(bytes + 2)) * AnimationFormat::kPositionUnit,
                   float(AnimationFormat::Read<int16_t>(bytes + 4)) * AnimationFormat::kPositionUnit, 0.0f);
}
} // namespace PackedPosition
