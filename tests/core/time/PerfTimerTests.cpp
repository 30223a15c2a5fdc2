/*
 * Checks how PerfTimer converts between float seconds and 64-bit ticks, and where it takes its
 * frequency and counter from. Each test puts a manual clock in place through ManualClockScope, so
 * the expected numbers do not depend on the machine. The conversion cases run in both directions
 * from one table.
 */
#include "core/time/PerfTimer.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
struct ConversionCase
{
    int64_t frequency;   ///< counts per second
    float seconds;
    int64_t ticks;
};

class PerfTimerConversion : public testing::TestWithParam<ConversionCase>
{
};

// The frequency is held as a float but the product is exact enough to keep 3 GHz's odd counts.
const ConversionCase kConversions[] = {
    {10'000'000, 1.0f / 120.0f, 83'333},
    {10'000'000, 0.1f, 1'000'000},
    {10'000'000, 0.05f, 500'000},
    {10'000'000, -0.25f, -2'500'000},
    {3'000'000'000, 1.0f / 120.0f, 25'000'001},
    {3'000'000'000, 0.1f, 300'000'004},
};

// The product needs more precision than a float: 0.1f is slightly above 0.1, so 3 GHz gives
// 300,000,004.47, cut to 300,000,004, while floats of that size lie 32 apart.
TEST_P(PerfTimerConversion, SecondsBecomeTruncatedTicks)
{
    const ConversionCase& c = GetParam();
    ManualClockScope clock(c.frequency);
    EXPECT_EQ(PerfTimer::GetFrequency(), static_cast<float>(c.frequency));
    EXPECT_EQ(PerfTimer::SecondsToTicks(c.seconds), c.ticks);
}

TEST_P(PerfTimerConversion, TicksBecomeSecondsThroughAFloat)
{
    const ConversionCase& c = GetParam();
    ManualClockScope clock(c.frequency);
    const float expected = static_cast<float>(c.ticks) / static_cast<float>(c.frequency);
    EXPECT_EQ(PerfTimer::TicksToSeconds(c.ticks), expected);
    EXPECT_NEAR(PerfTimer::TicksToSeconds(c.ticks), c.seconds, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, PerfTimerConversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<ConversionCase>& entry) {
                             // GoogleTest wants unique names of letters, digits and underscores;
                             // frequency and seconds together tell the cases apart.
                             return TestNames::Join("Frequency", entry.param.frequency, "Seconds", entry.param.seconds);
                         });

TEST(PerfTimer, FrequencyIsCachedUntilQueriedAgain)
{
    ManualClockScope clock(10'000'000);
    EXPECT_EQ(PerfTimer::GetFrequency(), 1e7f);
    // Changing the clock alone leaves the cached value; only QueryFrequency refreshes it.
    clock.Clock().SetFrequency(3'000'000'000);
    EXPECT_EQ(PerfTimer::GetFrequency(), 1e7f);
    EXPECT_EQ(PerfTimer::QueryFrequency(), 3e9f);
    EXPECT_EQ(PerfTimer::GetFrequency(), 3e9f);
}

TEST(PerfTimer, CounterComesFromThePlatformClock)
{
    ManualClockScope clock;
    clock.Clock().SetCounter(-5);
    EXPECT_EQ(PerfTimer::GetCounter(), -5);
    clock.Clock().Advance(1'234'567'890'123);
    EXPECT_EQ(PerfTimer::GetCounter(), 1'234'567'890'118);
}

TEST(PerfTimer, SecondsOutsideTheTickRangeSaturate)
{
    ManualClockScope clock;
    // 1e30 seconds is far beyond int64_t, where a plain cast would be undefined behaviour, so the
    // ends of the range are expected instead and NaN becomes 0.
    EXPECT_EQ(PerfTimer::SecondsToTicks(1e30f), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(PerfTimer::SecondsToTicks(-1e30f), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(PerfTimer::SecondsToTicks(std::numeric_limits<float>::infinity()), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(PerfTimer::SecondsToTicks(std::nanf("")), 0);
}
}  // namespace
