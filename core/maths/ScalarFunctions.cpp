#include "core/maths/ScalarFunctions.h"

#include <limits>

namespace
{
/// Below this the inverse of the positive side is used, keeping the series where it is accurate.
constexpr float kExpNegativeLimit = -0.75f;
/// From here on e^x = e^(x - 64)·e^64 >= e^64·e^64, which overflows a float.
constexpr float kExpOverflowFrom = 128.0f;

/// Whole steps taken off the argument, largest first, with e to that power as stored.
struct ExpStep
{
    float m_step;
    float m_power;
};
constexpr ExpStep kExpSteps[] = {
    {64.0f, 6.235149e27f},
    {32.0f, 7.896296e13f},
    {16.0f, 8886111.0f},
    {8.0f, 2980.958f},
    {4.0f, 54.59815f},
    {2.0f, 7.389056f},
    {1.0f, 2.7182817f},
};
} // namespace

float FastExp(float x)
{
    if (x != x)
        return x;
    if (x < kExpNegativeLimit)
        return 1.0f / FastExp(-x);
    if (x < 1.0f)
        return 1.0f + x * (1.0f + x * (0.5f + x * (0.1666667f + x * (0.04166667f + x * 0.008333333f))));
    if (x >= kExpOverflowFrom)
        return std::numeric_limits<float>::infinity();
    for (const ExpStep& step : kExpSteps)
    {
        if (step.m_step <= x)
            return FastExp(x - step.m_step) * step.m_power;
    }
    return 1.0f; // not reached: x >= 1 here
}
