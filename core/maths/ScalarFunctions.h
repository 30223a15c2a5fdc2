#pragma once

/// Small scalar helpers shared by the whole game; single precision throughout.

/// Absolute value of a float.
inline float Abs(float value)
{
    return value < 0.0f ? -value : value;
}

/// The larger of two floats (the first when they are equal).
inline float Max(float a, float b)
{
    return a < b ? b : a;
}

/// (1 - t)·a + t·b.
inline float Lerp(float a, float b, float t)
{
    return (1.0f - t) * a + t * b;
}

/// Moves the target to within current ± step, then clamps it into [lower, upper].
inline float RateLimitedClamp(float upper, float lower, float current, float step, float target)
{
    float value = target;
    if (value > current + step)
        value = current + step;
    if (value < current - step)
        value = current - step;
    if (value > upper)
        value = upper;
    if (value < lower)
        value = lower;
    return value;
}

/// Relative tolerance of FloatNearlyEqual (scaled by max(1, |2a|)).
inline constexpr float kNearlyEqualTolerance = 0.000005f;

/// True when b lies within a tolerance of a relative to a's size (at least an absolute 5e-6).
inline bool FloatNearlyEqual(float a, float b)
{
    return Abs(a - b) < Max(1.0f, Abs(2.0f * a)) * kNearlyEqualTolerance;
}

/// e^x by a short series on [-0.75, 1) and stored powers of e above; 1/e^-x below -0.75.
/// Every x from 128 up answers infinity (the product of two e^64 overflows); NaN answers NaN.
float FastExp(float x);
