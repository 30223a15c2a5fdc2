/*
 * Hands out seeds from a replaceable function, falling back on the clock while none is set.
 */
#include "ai/pursuit/navigation/NavigationSeed.h"

#include "core/time/PerfTimer.h"

#include <cmath>

namespace
{
NavigationSeedSource s_source = nullptr;

uint32_t SeedFromCounter()
{
    const double seconds = double(PerfTimer::TicksToSeconds(PerfTimer::GetCounter()));
    const double scaled = std::fmod(seconds * 12345.0, 4294967296.0);
    // Casting NaN, infinity or a negative to uint32_t is undefined, so those become 0 and the seed
    // 1.
    return (std::isfinite(scaled) && scaled >= 0.0 ? uint32_t(scaled) : 0u) | 1u;
}
} // namespace

void SetNavigationSeedSource(NavigationSeedSource source)
{
    s_source = source;
}

uint32_t NextNavigationSeed()
{
    return s_source != nullptr ? s_source() : SeedFromCounter();
}
