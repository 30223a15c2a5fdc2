#pragma once

// Until the on-foot steering's geometry lands: the heading difference the think turns by.
#include <cmath>

inline float HeadingDifference(float a, float b)
{
    constexpr float kPiValue = 3.14159265f;
    constexpr float kTwoPiValue = 6.2831855f;
    auto wrap = [](float x) { return x - std::floor(x * 0.15915494f) * 6.2831855f; };
    float d = wrap(b) - wrap(a);
    if (d > kPiValue)
        d -= kTwoPiValue;
    else if (d < -kPiValue)
        d += kTwoPiValue;
    return d;
}
