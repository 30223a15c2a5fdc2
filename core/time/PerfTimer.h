#pragma once

#include <cstdint>

/// The high-resolution clock as the game uses it: counter reads and conversions between
/// seconds and counter ticks. Times inside the ticker stay in 64-bit ticks; only seconds
/// and rates are floats.
class PerfTimer
{
public:
    /// Reads the counter frequency (counts per second) from the platform clock and refreshes
    /// the cache that GetFrequency answers from. Answers 0 while no platform is installed.
    /// Tests that change the clock's frequency call this to make the change seen.
    static float QueryFrequency();
    /// Counter frequency from the cache, filled on first use. Held as a 32-bit float, which
    /// is why tick counts at a high frequency are not exact multiples of a rate's period.
    static float GetFrequency();
    /// Current value of the performance counter.
    static int64_t GetCounter();
    /// frequency × seconds, truncated toward zero; saturates at the 64-bit range (NaN gives 0).
    static int64_t SecondsToTicks(float seconds);
    /// The tick count converted to a float first, then divided by the frequency.
    static float TicksToSeconds(int64_t ticks);
};
