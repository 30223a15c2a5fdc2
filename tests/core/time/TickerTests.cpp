/*
 * Drives a Ticker by hand with tick counts from a manual clock and checks when, how often and in
 * which order its entries fire. A Tick is split at each expiry: running entries are first told of
 * the elapsed slice through Advance, then the entry that is due gets Fire, until the time is used
 * up. RecordingEntry logs its name and the time it had been told of, so both the order and the
 * moment of a firing can be compared exactly. Later tests let entries remove, destroy, pause or
 * re-rate themselves or others from inside those two calls.
 */
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/time/PerfTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/Ticker.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// An entry that writes its name into a shared log on every firing and remembers how much
/// time it had been told of at each one.
class RecordingEntry : public TickEntry
{
public:
    RecordingEntry(char name, std::string& log) : m_name(name), m_log(log) {}

    void Fire() override
    {
        m_log += m_name;
        // Advance for a slice comes before Fire, so the recorded time includes the slice that made
        // the entry due.
        m_advancedAtFire.push_back(m_advanced);
        // The hook runs last because a test deletes the entry from inside it; a member read after
        // that would touch freed memory.
        if (m_onFire)
            m_onFire();
    }

    void Advance(int64_t step) override
    {
        m_advanced += step;
        // Counted before the hook, which can therefore recognise the first call by a count of 1.
        ++m_advanceCalls;
        if (m_onAdvance)
            m_onAdvance();
    }

    int Fires() const { return static_cast<int>(m_advancedAtFire.size()); }

    /// True when the k-th firing came after exactly k periods of advancing.
    bool FiredOnEveryPeriod() const
    {
        for (int i = 0; i < Fires(); ++i)
        {
            // Index 0 must hold one period: at 83,333 ticks the first three values are 83,333,
            // 166,666 and 249,999. This holds only for an entry that has kept one period since it
            // was added.
            if (m_advancedAtFire[i] != (i + 1) * GetPeriod())
                return false;
        }
        return true;
    }

    char m_name;
    std::string& m_log;
    int64_t m_advanced = 0;
    int m_advanceCalls = 0;
    std::vector<int64_t> m_advancedAtFire;
    std::function<void()> m_onFire;
    std::function<void()> m_onAdvance;
};

/// A ticker on a 10 MHz manual clock, with entries that log into one string.
class TickerTest : public testing::Test
{
protected:
    void SetFrequency(int64_t frequency)
    {
        m_clock.Clock().SetFrequency(frequency);
        // PerfTimer caches the frequency, so without this query later conversions would still use
        // the old one.
        PerfTimer::QueryFrequency();
    }

    /// A new entry, not yet in the ticker.
    RecordingEntry& Make(char name)
    {
        // Held by pointer so that an entry keeps its address when the vector grows; the ticker and
        // the tests refer to it directly.
        m_entries.push_back(std::make_unique<RecordingEntry>(name, m_log));
        return *m_entries.back();
    }

    RecordingEntry& Add(char name, float rate)
    {
        RecordingEntry& entry = Make(name);
        m_ticker.AddEntry(entry, rate);
        return entry;
    }

    // Members are destroyed in reverse order: the entries go first, then the ticker, then the log
    // they write to, and the clock last.
    ManualClockScope m_clock;
    std::string m_log;
    Ticker m_ticker;
    std::vector<std::unique_ptr<RecordingEntry>> m_entries;
};

// ---------------------------------------------------------------------------------------
// One entry given one frame's time.

struct FiringCase
{
    int64_t frequency;      ///< counter counts per second
    float rate;             ///< Hz
    float seconds;          ///< time given to one Tick
    int64_t period;         ///< expected ticks per period
    int fires;              ///< expected firings in that Tick
    int64_t countdownAfter; ///< expected ticks left afterwards
};

class TickerFiring : public TickerTest, public testing::WithParamInterface<FiringCase>
{
};

const FiringCase kFirings[] = {
    // 1,000,000 ticks hold twelve periods of 83,333 with 4 ticks to spare.
    {10'000'000, 120.0f, 0.1f, 83'333, 12, 83'329},
    // The float 1/120 makes the period 25,000,001 and 0.1 s 300,000,004 ticks: only eleven fit.
    {3'000'000'000, 120.0f, 0.1f, 25'000'001, 11, 8},
    {10'000'000, 10.0f, 0.05f, 1'000'000, 0, 500'000},
    {10'000'000, 10.0f, 0.1f, 1'000'000, 1, 1'000'000},
    // The world step while fast-forwarding: 120 Hz times 100.
    {10'000'000, 12'000.0f, 0.1f, 833, 1'200, 433},
};

TEST_P(TickerFiring, FiresOncePerWholePeriodInTheElapsedTime)
{
    const FiringCase& c = GetParam();
    // Must come before Add, because the period in ticks is worked out when the rate is set.
    SetFrequency(c.frequency);
    RecordingEntry& entry = Add('A', c.rate);
    EXPECT_EQ(entry.GetPeriod(), c.period);
    EXPECT_EQ(entry.GetCountdown(), c.period);

    const int64_t elapsed = PerfTimer::SecondsToTicks(c.seconds);
    m_ticker.Tick(elapsed);

    EXPECT_EQ(entry.Fires(), c.fires);
    // A firing restarts the countdown with a full period and the leftover time is taken from that:
    // 1,200 firings of 833 use 999,600 ticks, and the remaining 400 leave 433.
    EXPECT_EQ(entry.GetCountdown(), c.countdownAfter);
    EXPECT_EQ(entry.m_advanced, elapsed);
    EXPECT_TRUE(entry.FiredOnEveryPeriod());
}

INSTANTIATE_TEST_SUITE_P(Rates, TickerFiring, testing::ValuesIn(kFirings),
                         [](const testing::TestParamInfo<FiringCase>& entry) {
                             // Rate and seconds are part of the name because the frequency alone
                             // repeats between cases, and GoogleTest refuses duplicate names.
                             return TestNames::Join("Frequency", entry.param.frequency, "Rate", entry.param.rate,
                                                    "Seconds", entry.param.seconds);
                         });

TEST_F(TickerTest, TimeSpreadOverManyTicksFiresAsInOne)
{
    RecordingEntry& one = Add('A', 120.0f);
    Ticker manyTicker;
    RecordingEntry& many = Make('B');
    manyTicker.AddEntry(many, 120.0f);

    // Both tickers get 1,000,000 ticks, one of them in 1,000 steps of 1,000. No step ends on a
    // multiple of 83,333 before the last, so firings must fall inside a step and not at its end.
    m_ticker.Tick(1'000'000);
    for (int i = 0; i < 1000; ++i)
        manyTicker.Tick(1'000);
    EXPECT_EQ(one.Fires(), 12);
    EXPECT_EQ(many.Fires(), 12);
    EXPECT_EQ(many.GetCountdown(), one.GetCountdown());
    EXPECT_EQ(many.m_advancedAtFire, one.m_advancedAtFire);
}

// ---------------------------------------------------------------------------------------
// Several entries: strict time order, ties to the earlier-added.

struct OrderCase
{
    const char* name;
    std::vector<std::pair<char, float>> entries; ///< name and rate, in the order added
    float seconds;
    const char* firings; ///< expected log
};

class TickerOrder : public TickerTest, public testing::WithParamInterface<OrderCase>
{
};

// ThreeRates has periods of 1,250,000, 625,000 and 312,500 ticks within 2,500,000, which gives 2,
// 4 and 8 firings; halfway and at the end all three tie and fire as ABC.
const OrderCase kOrders[] = {
    {"EqualRatesAlternateEarlierFirst", {{'A', 120.0f}, {'B', 120.0f}}, 0.1f, "ABABABABABABABABABABABAB"},
    {"EqualRatesAddedTheOtherWay", {{'B', 120.0f}, {'A', 120.0f}}, 0.1f, "BABABABABABABABABABABABA"},
    // 32 Hz and 64 Hz have exact periods (312,500 and 156,250): every second 64 Hz firing ties.
    {"SlowerAddedFirstWinsTies", {{'S', 32.0f}, {'F', 64.0f}}, 0.1f, "FSFFSFFSF"},
    {"FasterAddedFirstWinsTies", {{'F', 64.0f}, {'S', 32.0f}}, 0.1f, "FFSFFSFFS"},
    {"ThreeRates", {{'A', 8.0f}, {'B', 16.0f}, {'C', 32.0f}}, 0.25f, "CBCCABCCBCCABC"},
};

TEST_P(TickerOrder, FiresInOrderOfExpiry)
{
    const OrderCase& c = GetParam();
    // The order of these calls decides ties, so it must follow the table.
    for (const auto& [name, rate] : c.entries)
        Add(name, rate);
    m_ticker.Tick(PerfTimer::SecondsToTicks(c.seconds));
    EXPECT_EQ(m_log, c.firings);
    for (const auto& entry : m_entries)
        EXPECT_TRUE(entry->FiredOnEveryPeriod()) << entry->m_name;
}

INSTANTIATE_TEST_SUITE_P(Entries, TickerOrder, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<OrderCase>& entry) { return std::string(entry.param.name); });

// ---------------------------------------------------------------------------------------
// Pausing, re-rating and the phase.

TEST_F(TickerTest, EmptyTickerSpendsTimeWithoutDoingAnything)
{
    EXPECT_TRUE(m_ticker.IsEmpty());
    m_ticker.Tick(1'000'000);
    EXPECT_TRUE(m_ticker.IsEmpty());
}

TEST_F(TickerTest, PausedEntriesAreNeitherAdvancedNorFired)
{
    RecordingEntry& a = Add('A', 120.0f);
    RecordingEntry& b = Add('B', 60.0f);
    m_ticker.Tick(10'000);
    a.SetRate(0.0f);
    b.SetRate(0.0f);
    EXPECT_TRUE(a.IsPaused());
    EXPECT_EQ(a.GetPeriod(), 83'333);

    // Time spent while everything is paused is dropped, not saved up: the countdowns stay where
    // the first 10,000 ticks left them.
    m_ticker.Tick(5'000'000);
    EXPECT_EQ(m_log, "");
    EXPECT_EQ(a.m_advanceCalls, 1);
    EXPECT_EQ(b.m_advanceCalls, 1);
    EXPECT_EQ(a.GetCountdown(), 83'333 - 10'000);
    EXPECT_EQ(b.GetCountdown(), 166'666 - 10'000);
}

TEST_F(TickerTest, ResumedEntryContinuesFromTheSamePhase)
{
    RecordingEntry& entry = Add('A', 10.0f);
    m_ticker.Tick(300'000);
    entry.SetRate(0.0f);
    m_ticker.Tick(2'000'000);
    entry.SetRate(10.0f);
    EXPECT_FALSE(entry.IsPaused());
    // The countdown is rebuilt from a fractional phase of 0.3, so rounding may move it by one
    // tick.
    EXPECT_NEAR(static_cast<double>(entry.GetCountdown()), 700'000.0, 1.0);

    // Uses the actual countdown and not 700,000, so that the one-tick tolerance above cannot upset
    // the check of the exact firing moment.
    m_ticker.Tick(entry.GetCountdown() - 1);
    EXPECT_EQ(entry.Fires(), 0);
    m_ticker.Tick(1);
    EXPECT_EQ(entry.Fires(), 1);
}

TEST_F(TickerTest, RateChangeKeepsThePhase)
{
    RecordingEntry& entry = Add('A', 10.0f);
    m_ticker.Tick(PerfTimer::SecondsToTicks(0.05f));
    EXPECT_NEAR(entry.Phase(), 0.5f, 1e-6f);

    // Half of the 1,000,000-tick period is left, so half of the new 500,000 must be left too;
    // keeping the old countdown of 500,000 would put the phase back to 0.
    entry.SetRate(20.0f);
    EXPECT_EQ(entry.GetPeriod(), 500'000);
    EXPECT_NEAR(static_cast<double>(entry.GetCountdown()), 250'000.0, 1.0);
    EXPECT_NEAR(entry.Phase(), 0.5f, 1e-5f);
    EXPECT_EQ(entry.Fires(), 0);
}

TEST_F(TickerTest, PhaseRunsFromZeroAfterFiringTowardsOne)
{
    RecordingEntry& entry = Add('A', 120.0f);
    EXPECT_EQ(entry.Phase(), 0.0f);
    m_ticker.Tick(entry.GetPeriod());
    ASSERT_EQ(entry.Fires(), 1);
    EXPECT_EQ(entry.Phase(), 0.0f);

    // 1/240 s is 41,666 ticks, just under half of 83,333, hence the tolerance.
    m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f / 240.0f));
    EXPECT_NEAR(entry.Phase(), 0.5f, 1e-4f);
    // One tick before expiry the phase is 83,332 / 83,333, about 0.99999; it must not reach 1.
    m_ticker.Tick(entry.GetCountdown() - 1);
    EXPECT_GT(entry.Phase(), 0.9999f);
    EXPECT_LT(entry.Phase(), 1.0f);
}

TEST_F(TickerTest, ExpiresBeforeOrdersRunningEntriesByCountdown)
{
    RecordingEntry& fast = Add('F', 120.0f);
    RecordingEntry& slow = Add('S', 60.0f);
    RecordingEntry& same = Add('T', 120.0f);
    EXPECT_TRUE(fast.ExpiresBefore(slow));
    EXPECT_FALSE(slow.ExpiresBefore(fast));
    // Equal countdowns compare false both ways, which leaves a tie to be settled by the order of
    // adding.
    EXPECT_FALSE(fast.ExpiresBefore(same));
    EXPECT_FALSE(same.ExpiresBefore(fast));

    fast.SetRate(0.0f);
    EXPECT_FALSE(fast.ExpiresBefore(slow));
    EXPECT_TRUE(slow.ExpiresBefore(fast));
    slow.SetRate(0.0f);
    // A running entry comes before a paused one, but two paused entries are equal whatever their
    // countdowns.
    EXPECT_FALSE(fast.ExpiresBefore(slow));
    EXPECT_FALSE(slow.ExpiresBefore(fast));
}

TEST_F(TickerTest, EntryAddedWithoutARateWaitsForOne)
{
    RecordingEntry& entry = Add('A', 0.0f);
    EXPECT_TRUE(entry.IsPaused());
    EXPECT_EQ(entry.Phase(), 0.0f);
    m_ticker.Tick(1'000'000);
    EXPECT_EQ(entry.Fires(), 0);

    entry.SetRate(120.0f);
    // The first real rate starts a whole period; the time ticked while waiting does not count
    // towards it.
    EXPECT_EQ(entry.GetCountdown(), 83'333);
    m_ticker.Tick(1'000'000);
    EXPECT_EQ(entry.Fires(), 12);

    // A negative rate pauses just as zero does and keeps the last period.
    entry.SetRate(-5.0f);
    EXPECT_TRUE(entry.IsPaused());
    EXPECT_EQ(entry.GetPeriod(), 83'333);
}

// ---------------------------------------------------------------------------------------
// Entries changing the ticker from inside Fire and Advance.

TEST_F(TickerTest, EntryRemovingItselfInFireIsNotCalledAgain)
{
    RecordingEntry& entry = Add('A', 120.0f);
    Add('B', 120.0f);
    entry.m_onFire = [&] { m_ticker.RemoveEntry(entry); };
    m_ticker.Tick(1'000'000);
    EXPECT_EQ(m_log, "ABBBBBBBBBBBB");
    EXPECT_FALSE(entry.IsInTicker());
    // The entry was told of the first slice only; after leaving the ticker it gets no further
    // Advance within the same Tick.
    EXPECT_EQ(entry.m_advanced, 83'333);
}

TEST_F(TickerTest, EntryDestroyingItselfInFireLeavesTheTickerSound)
{
    auto* doomed = new RecordingEntry('D', m_log);
    // The entry is deleted while the ticker is still inside its Fire call, so the ticker must not
    // touch it once Fire returns.
    doomed->m_onFire = [doomed] { delete doomed; };
    m_ticker.AddEntry(*doomed, 60.0f);
    Add('S', 120.0f);
    m_ticker.Tick(1'000'000);
    // 60 Hz gives 166,666 ticks, exactly two 120 Hz periods, so D ties with the second S and,
    // added earlier, goes before it. The other eleven firings of S follow.
    EXPECT_EQ(m_log, "SDSSSSSSSSSSS");
}

TEST_F(TickerTest, EntryRemovedByAnotherBeforeItsTurnNeverFires)
{
    RecordingEntry& first = Add('A', 120.0f);
    RecordingEntry& second = Add('B', 120.0f);
    // Runs at all twelve firings of A, so removing an entry that is no longer in the ticker must
    // do no harm either.
    first.m_onFire = [&] { m_ticker.RemoveEntry(second); };
    m_ticker.Tick(1'000'000);
    EXPECT_EQ(m_log, "AAAAAAAAAAAA");
}

enum EAdvanceChange
{
    EAdvanceChange_RemoveItself,
    EAdvanceChange_RemoveNext,
    EAdvanceChange_DestroyNext,
    EAdvanceChange_PauseNext,
};

struct AdvanceChangeCase
{
    const char* name;
    EAdvanceChange change;
    const char* firings;
};

class TickerChangedInAdvance : public TickerTest, public testing::WithParamInterface<AdvanceChangeCase>
{
};

// When V goes, L fires twelve times by 999,996 ticks and W once at 1,000,000; when W removes
// itself, V and L simply alternate.
const AdvanceChangeCase kAdvanceChanges[] = {
    {"RemoveItself", EAdvanceChange_RemoveItself, "VLVLVLVLVLVLVLVLVLVLVLVL"},
    {"RemoveNext", EAdvanceChange_RemoveNext, "LLLLLLLLLLLLW"},
    {"DestroyNext", EAdvanceChange_DestroyNext, "LLLLLLLLLLLLW"},
    {"PauseNext", EAdvanceChange_PauseNext, "LLLLLLLLLLLLW"},
};

// The first entry's first Advance takes itself or the entry due next out (or pauses it), in the
// very slice in which that entry was to fire: the walk must go on past it and nothing taken out
// or paused may fire.
TEST_P(TickerChangedInAdvance, WalkGoesOnAndNothingTakenOutFires)
{
    const AdvanceChangeCase& c = GetParam();
    RecordingEntry& walker = Add('W', 10.0f);
    // Held by the test and not in m_entries, so that the hook can destroy it in the middle of a
    // walk.
    auto victim = std::make_unique<RecordingEntry>('V', m_log);
    m_ticker.AddEntry(*victim, 120.0f);
    RecordingEntry& last = Add('L', 120.0f);
    walker.m_onAdvance = [&] {
        // Acts on the first call only: the victim is gone after a destroying change and must not
        // be used again.
        if (walker.m_advanceCalls != 1)
            return;
        if (c.change == EAdvanceChange_RemoveItself)
            m_ticker.RemoveEntry(walker);
        else if (c.change == EAdvanceChange_RemoveNext)
            m_ticker.RemoveEntry(*victim);
        else if (c.change == EAdvanceChange_PauseNext)
            victim->SetRate(0.0f);
        else
            victim.reset();
    };
    m_ticker.Tick(1'000'000);
    EXPECT_EQ(m_log, c.firings);
    EXPECT_EQ(last.m_advanced, 1'000'000);
    // The 15 calls add up as one pass whose due entry has vanished, twelve for L, one for W's own
    // firing and a closing one that fires nothing.
    EXPECT_EQ(walker.m_advanceCalls, c.change == EAdvanceChange_RemoveItself ? 1 : 15);
    if (victim != nullptr)
    {
        // W is walked before V, so a V taken out or paused there misses even the first Advance.
        // Otherwise V sees 24 passes, one for each firing of V and L, with a zero step for the
        // ties, and a closing pass of 4 ticks.
        EXPECT_EQ(victim->m_advanceCalls, c.change == EAdvanceChange_RemoveItself ? 25 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TickerChangedInAdvance, testing::ValuesIn(kAdvanceChanges),
                         [](const testing::TestParamInfo<AdvanceChangeCase>& entry) {
                             return std::string(entry.param.name);
                         });

TEST_F(TickerTest, EntryAddedInFireRunsFromThatMoment)
{
    RecordingEntry& starter = Add('S', 10.0f);
    RecordingEntry& late = Make('L');
    starter.m_onFire = [&] {
        // The starter fires again at 0.2 s, when the late entry is already in the ticker.
        if (!late.IsInTicker())
            m_ticker.AddEntry(late, 20.0f);
    };
    m_ticker.Tick(2'000'000);
    // The late entry starts at 0.1 s and fires at 0.15 s and 0.2 s, after the starter's tie.
    EXPECT_EQ(m_log, "SLSL");
    // Half of the Tick: the time before it was added is not passed on to it.
    EXPECT_EQ(late.m_advanced, 1'000'000);
}

TEST_F(TickerTest, EntryChangingItsRateInFireFiresAtTheNewRate)
{
    RecordingEntry& entry = Add('A', 10.0f);
    // The phase is 0 at a firing, so the new rate begins with a whole period of 500,000 ticks, and
    // setting the same rate again at later firings changes nothing.
    entry.m_onFire = [&] { entry.SetRate(20.0f); };
    m_ticker.Tick(2'000'000);
    const std::vector<int64_t> expected = {1'000'000, 1'500'000, 2'000'000};
    EXPECT_EQ(entry.m_advancedAtFire, expected);
}

TEST_F(TickerTest, EntryAddedAgainMovesToTheEnd)
{
    RecordingEntry& a = Add('A', 120.0f);
    RecordingEntry& b = Add('B', 120.0f);
    // Adding an entry that is already in does not duplicate it: A still fires once, but now loses
    // the tie to B.
    m_ticker.AddEntry(a, 120.0f);
    m_ticker.Tick(83'333);
    EXPECT_EQ(m_log, "BA");

    Ticker second;
    // Joining a second ticker takes B out of the first, so the first Tick below logs just A.
    second.AddEntry(b, 120.0f);
    m_log.clear();
    m_ticker.Tick(83'333);
    second.Tick(83'333);
    EXPECT_EQ(m_log, "AB");
}

TEST_F(TickerTest, EntriesOutliveOrPredeceaseTheirTicker)
{
    auto a = std::make_unique<RecordingEntry>('A', m_log);
    auto b = std::make_unique<RecordingEntry>('B', m_log);
    auto c = std::make_unique<RecordingEntry>('C', m_log);
    {
        Ticker ticker;
        ticker.AddEntry(*a, 120.0f);
        ticker.AddEntry(*b, 120.0f);
        ticker.AddEntry(*c, 120.0f);
        b.reset();
        ticker.Tick(83'333);
        EXPECT_EQ(m_log, "AC");
    }
    // The ticker is gone; the entries it held leave one another as they go.
    EXPECT_TRUE(a->IsInTicker());
    // Until now a and c were still linked to each other, which is why a counts as in a ticker
    // although the ticker is gone; with a destroyed, c is linked to nothing.
    a.reset();
    EXPECT_FALSE(c->IsInTicker());
}

TEST_F(TickerTest, TickFromInsideItsOwnEntryDoesNothing)
{
    RecordingEntry& entry = Add('A', 120.0f);
    // The nested call is dropped and not queued for later; otherwise far more than the outer
    // 1,000,000 ticks would be advanced.
    entry.m_onFire = [&] { m_ticker.Tick(10'000'000); };
    m_ticker.Tick(1'000'000);
    EXPECT_EQ(entry.Fires(), 12);
    EXPECT_EQ(entry.m_advanced, 1'000'000);
}

TEST_F(TickerTest, IsMadeAsService14AndAsObjectType7)
{
    auto* service = CreateService<Ticker>(EService_Ticker);
    auto* further = CreateObjectOfType<Ticker>(EObjectType_Ticker);
    ASSERT_NE(service, nullptr);
    ASSERT_NE(further, nullptr);
    EXPECT_NE(service, further);
    RecordingEntry& entry = Make('A');
    service->AddEntry(entry, 120.0f);
    // The two tickers share no entries, so this time must not reach an entry that was added to the
    // service.
    further->Tick(1'000'000);
    service->Tick(1'000'000);
    EXPECT_EQ(entry.Fires(), 12);
    DeleteObject(further);
    DeleteObject(service);
    EXPECT_FALSE(entry.IsInTicker());
}
} // namespace

TEST_F(TickerTest, CountsEveryCallOfTickWhetherOrNotAnythingFires)
{
    RecordingEntry& entry = Make('e');
    m_ticker.AddEntry(entry, 100.0f);
    // Read back and not written as 100,000: 0.01 as a float is slightly too small, so truncation
    // gives 99,999.
    const int64_t period = entry.GetPeriod();
    const uint32_t callsBefore = m_ticker.GetTickCalls();

    m_ticker.Tick(period - 1);
    EXPECT_EQ(m_log, "") << "not yet due";
    m_ticker.Tick(1);
    EXPECT_EQ(m_log, "e");
    m_ticker.Tick(2 * period);
    EXPECT_EQ(m_log, "eee") << "two firings in one call";
    // Calls are counted, not firings: the three calls fired nothing, once and twice.
    EXPECT_EQ(m_ticker.GetTickCalls(), callsBefore + 3);
}
