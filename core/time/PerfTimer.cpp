#include "core/time/PerfTimer.h"

#include "platform/PlatformBackends.h"
#include "platform/host/HostClock.h"

#include <cmath>

namespace
{
/// Counts per second; 0 until first read from a platform.
float s_frequency = 0.0f;

/// Largest double that still converts to int64_t (2^63 itself does not).
constexpr double kLargestTickCount = 9223372036854774784.0;
}

float PerfTimer::QueryFrequency()
{
    PlatformBackends* platform = GetPlatform();
    s_frequency = platform == nullptr ? 0.0f : static_cast<float>(platform->GetClock().GetCounterFrequency());
    return s_frequency;
}

float PerfTimer::GetFrequency()
{
    // A zero cache is refilled, so a read made before the platform was installed does not stick.
    if (s_frequency == 0.0f)
        return QueryFrequency();
    return s_frequency;
}

int64_t PerfTimer::GetCounter()
{
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr)
        return 0;
    return platform->GetClock().GetCounter();
}

int64_t PerfTimer::SecondsToTicks(float seconds)
{
    // The product is taken in double: with the float frequency of a 3 GHz counter, 1/120 s is
    // 25,000,001 ticks, which a float product would round to an even count.
    const double ticks = static_cast<double>(GetFrequency()) * static_cast<double>(seconds);
    if (std::isnan(ticks))
        return 0;
    if (ticks >= kLargestTickCount)
        return INT64_MAX;
    if (ticks <= -kLargestTickCount)
        return INT64_MIN;
    return static_cast<int64_t>(ticks);
}

float PerfTimer::TicksToSeconds(int64_t ticks)
{
    return static_cast<float>(ticks) / GetFrequency();
}
