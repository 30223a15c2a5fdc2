#pragma once

#include "core/maths/MathsConstants.h"
#include "core/maths/ScalarFunctions.h"

#include <cmath>

// Single-precision approximations of the trigonometric functions, used instead of the C
// library almost everywhere. Their accuracy is that of these formulas: callers and stored
// data depend on the exact values, so the arithmetic must not be rearranged.

namespace FastTrigDetail
{
inline constexpr float kPiSquared = 9.869605f;          ///< the reduction threshold on x²
inline constexpr float kInverseTwoPi = 0.15915494f;     ///< turns per radian
inline constexpr float kTwoPiStep = 6.2831855f;         ///< radians per turn
inline constexpr float kAtanCoefficient = 0.28f;        ///< x / (1 + 0.28·x²)
inline constexpr float kAtan2VerticalRatio = 0.00001f;  ///< |b/a| below this is straight up or down

/// Brings x into [-π, π) when it lies outside [-π, π].
inline float ReduceAngle(float x)
{
    if (x * x > kPiSquared)
        x = x - std::floor((x + kPi) * kInverseTwoPi) * kTwoPiStep;
    return x;
}

/// Taylor series of sine to x¹³ in nested form, for x in [-π/2, π/2].
inline float SinSeries(float x)
{
    constexpr float k6 = 1.0f / 6.0f;
    constexpr float k20 = 1.0f / 20.0f;
    constexpr float k42 = 1.0f / 42.0f;
    constexpr float k72 = 1.0f / 72.0f;
    constexpr float k110 = 1.0f / 110.0f;
    constexpr float k156 = 1.0f / 156.0f;
    const float x2 = x * x;
    return x * (1.0f - x2 * k6 * (1.0f - x2 * k20 * (1.0f - x2 * k42 * (1.0f - x2 * k72 * (1.0f - x2 * k110 * (1.0f - x2 * k156))))));
}

/// Taylor series of cosine to x¹² in nested form, given x² for x in [-π/2, π/2].
inline float CosSeries(float x2)
{
    constexpr float k2 = 1.0f / 2.0f;
    constexpr float k12 = 1.0f / 12.0f;
    constexpr float k30 = 1.0f / 30.0f;
    constexpr float k56 = 1.0f / 56.0f;
    constexpr float k90 = 1.0f / 90.0f;
    constexpr float k132 = 1.0f / 132.0f;
    return 1.0f - x2 * k2 * (1.0f - x2 * k12 * (1.0f - x2 * k30 * (1.0f - x2 * k56 * (1.0f - x2 * k90 * (1.0f - x2 * k132)))));
}
} // namespace FastTrigDetail

/// Sine of an angle in radians.
inline float FastSin(float x)
{
    x = FastTrigDetail::ReduceAngle(x);
    if (x > kHalfPi)
        return FastTrigDetail::SinSeries(kPi - x);
    if (x < -kHalfPi)
        return -FastTrigDetail::SinSeries(x + kPi);
    return FastTrigDetail::SinSeries(x);
}

/// Cosine of an angle in radians.
inline float FastCos(float x)
{
    x = FastTrigDetail::ReduceAngle(x);
    if (x > kHalfPi)
    {
        const float folded = kPi - x;
        return -FastTrigDetail::CosSeries(folded * folded);
    }
    if (x < -kHalfPi)
    {
        const float folded = x + kPi;
        return -FastTrigDetail::CosSeries(folded * folded);
    }
    return FastTrigDetail::CosSeries(x * x);
}

/// Tangent as FastSin / FastCos.
inline float FastTan(float x)
{
    return FastSin(x) / FastCos(x);
}

/// Arctangent by one rational term: x / (1 + 0.28·x²), folded through π/2 above |x| = 1.
/// FastAtan(1) is 0.78125, not π/4.
inline float FastAtan(float x)
{
    const float ax = Abs(x);
    float angle;
    if (ax <= 1.0f)
    {
        angle = ax / (1.0f + FastTrigDetail::kAtanCoefficient * (ax * ax));
    }
    else
    {
        const float y = 1.0f / ax;
        angle = kHalfPi - y / (1.0f + FastTrigDetail::kAtanCoefficient * (y * y));
    }
    return x < 0.0f ? -angle : angle;
}

/// The angle of the point (b, a): the first argument is on the sine side, so a heading in the
/// ground plane is ApproxAtan2(dx, dz). Answers values in [-π, π].
inline float ApproxAtan2(float a, float b)
{
    if (a == 0.0f)
        return b >= 0.0f ? 0.0f : kPi;
    const float ratio = b / a;
    if (Abs(ratio) < FastTrigDetail::kAtan2VerticalRatio)
        return a < 0.0f ? -kHalfPi : kHalfPi;
    if (b < 0.0f)
        return (a >= 0.0f ? kPi : -kPi) - FastAtan(-a / b);
    return FastAtan(a / b);
}

/// The polynomial core of the arc cosine and arc sine, for x in [0, 1].
inline float FastAcosCore(float x)
{
    return std::sqrt(1.0f - x) * (((-0.0187293f * x + 0.074261f) * x - 0.2121144f) * x + 1.5707288f);
}

/// Arc cosine for x in [-1, 1].
inline float FastAcos(float x)
{
    if (x >= 0.0f)
        return FastAcosCore(x);
    return kPi - FastAcosCore(-x);
}

/// Arc sine for x in [-1, 1].
inline float FastAsin(float x)
{
    const float angle = kHalfPi - FastAcosCore(Abs(x));
    return x < 0.0f ? -angle : angle;
}

/// c minus the angle of the point (b, a), brought into [-π, π] by one turn either way; c is
/// an angle in [-π, π], so one turn always suffices.
inline float AngleDifference(float a, float b, float c)
{
    float difference = c - ApproxAtan2(a, b);
    if (difference > kPi)
        difference -= kTwoPi;
    else if (difference < -kPi)
        difference += kTwoPi;
    return difference;
}
