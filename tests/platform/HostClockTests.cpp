/*
 * Checks the clock that reads the system's monotonic time and the manual clock that stands still
 * until a test moves it, then how the platform's parts are chosen and installed. Both clocks count
 * in units of their own frequency, and the expected values are worked out from it. The last two
 * tests change state shared by the whole process, the installed platform and an environment
 * variable, and put it back before they end.
 */
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "platform/null/ManualHostClock.h"
#include "platform/posix/PosixHostClock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <typeinfo>

// Brackets each counter read between two direct reads of the same system clock. Both bounds are
// rounded down to whole counts, so the order holds however long the thread is held up between the
// reads.
TEST(PosixHostClock, CounterReadLiesBetweenTwoMonotonicReadsInHundredNanosecondUnits)
{
    PosixHostClock clock;
    // Counts of the frequency the clock gives, which the game divides by to get seconds.
    const int64_t frequency = clock.GetCounterFrequency();
    ASSERT_GT(frequency, 0);
    // At 10,000,000 counts per second this is 100. The conversion below is exact only if the
    // frequency divides a billion.
    const int64_t nanosecondsPerCount = 1'000'000'000 / frequency;
    for (int i = 0; i < 1000; ++i)
    {
        timespec before{};
        timespec after{};
        clock_gettime(CLOCK_MONOTONIC, &before);
        const int64_t counter = clock.GetCounter();
        clock_gettime(CLOCK_MONOTONIC, &after);
        const int64_t low = int64_t(before.tv_sec) * frequency + before.tv_nsec / nanosecondsPerCount;
        const int64_t high = int64_t(after.tv_sec) * frequency + after.tv_nsec / nanosecondsPerCount;
        ASSERT_LE(low, counter);
        ASSERT_LE(counter, high);
    }
}

// The rest below 100 ns is cut off, not rounded: 3 s and 999,999,999 ns give 30,000,000 +
// 9,999,999. The last row needs more than 32 bits.
TEST(PosixHostClock, TimespecConversionKeepsWholeHundredsOfNanoseconds)
{
    struct Case { time_t seconds; long nanoseconds; int64_t counter; };
    const Case cases[] = {
        {0, 0, 0},
        {0, 99, 0},
        {0, 100, 1},
        {1, 0, 10'000'000},
        {3, 999'999'999, 39'999'999},
        {100'000, 500, 1'000'000'000'005},
    };
    for (const Case& c : cases)
    {
        timespec time{};
        time.tv_sec = c.seconds;
        time.tv_nsec = c.nanoseconds;
        EXPECT_EQ(PosixHostClock::CounterFromTimespec(time), c.counter) << c.seconds << "s " << c.nanoseconds << "ns";
    }
}

TEST(ManualHostClock, MovesOnlyWhenTold)
{
    ManualHostClock clock;
    EXPECT_EQ(clock.GetCounterFrequency(), 10'000'000);
    EXPECT_EQ(clock.GetCounter(), 0);
    // Read twice to show that reading does not move the clock.
    EXPECT_EQ(clock.GetCounter(), 0);

    clock.Advance(1234);
    EXPECT_EQ(clock.GetCounter(), 1234);
    // 0.1 s is 1,000,000 counts, added to the 1,234 already there.
    clock.AdvanceSeconds(0.1);
    EXPECT_EQ(clock.GetCounter(), 1'001'234);
    clock.SetCounter(25'000'000);
    // 25,000,000 counts at 10,000 per millisecond.
    EXPECT_EQ(clock.GetTickCount(), 2500u);
}

TEST(ManualHostClock, SleepAdvancesTheCounterAndIsRecorded)
{
    ManualHostClock clock;
    clock.Sleep(5);
    clock.Sleep(0);
    clock.Sleep(20);
    EXPECT_EQ(clock.GetSleptMilliseconds(), 25u);
    // 5 + 0 + 20 ms at 10,000 counts each.
    EXPECT_EQ(clock.GetCounter(), 250'000);
    EXPECT_EQ(clock.GetTickCount(), 25u);
}

TEST(ManualHostClock, TickCountAtHighFrequencyDoesNotOverflow)
{
    ManualHostClock clock(3'000'000'000);
    clock.SetCounter(int64_t(3'000'000'000) * 86'400);   // one day
    // 259,200,000,000,000 counts divided by 3,000,000,000 are 86,400 s.
    EXPECT_EQ(clock.GetTickCount(), 86'400'000u);
}

TEST(ManualHostClock, LocalTimeIsTheOneSet)
{
    ManualHostClock clock;
    LocalTimeRecord time{};
    time.m_year = 2026;
    time.m_month = 12;
    time.m_day = 14;
    time.m_hour = 5;
    clock.SetLocalTime(time);
    LocalTimeRecord read{};
    clock.GetLocalTime(read);
    EXPECT_EQ(read.m_year, 2026);
    EXPECT_EQ(read.m_month, 12);
    EXPECT_EQ(read.m_day, 14);
    EXPECT_EQ(read.m_hour, 5);
}

TEST(PlatformBackends, NullChoiceGivesTheManualClock)
{
    PlatformBackends nullPlatform(MakeChosenParts(PlatformChoice::All(EPlatformBackend_Null)));
    EXPECT_NE(dynamic_cast<ManualHostClock*>(&nullPlatform.GetClock()), nullptr);
    PlatformBackends realPlatform(MakeChosenParts(PlatformChoice::All(EPlatformBackend_Real)));
    EXPECT_NE(dynamic_cast<PosixHostClock*>(&realPlatform.GetClock()), nullptr);

    // Holds only if no earlier test in the process left a platform installed. InstallPlatform
    // returns the one it replaces, and the last call removes nullPlatform before it is destroyed.
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(InstallPlatform(&nullPlatform), nullptr);
    EXPECT_EQ(GetPlatform(), &nullPlatform);
    EXPECT_EQ(InstallPlatform(nullptr), &nullPlatform);
}

TEST(PlatformBackends, EnvironmentSelectsTheNullBackends)
{
    setenv("TAMSOL_PLATFORM", "null", 1);
    EXPECT_EQ(PlatformChoice::FromEnvironment().m_clock, EPlatformBackend_Null);
    setenv("TAMSOL_PLATFORM", "real", 1);
    EXPECT_EQ(PlatformChoice::FromEnvironment().m_clock, EPlatformBackend_Real);
    // With the variable unset the choice is the real backend, which is also what later tests then
    // get.
    unsetenv("TAMSOL_PLATFORM");
    EXPECT_EQ(PlatformChoice::FromEnvironment().m_clock, EPlatformBackend_Real);
}
