/*
 * Tests when a CountdownTimer counts as running: by its kind, by its deadline, and by a fast time
 * scale. The fixture puts a manual clock, a time scale source and a fake root state in the global
 * places the timer reads, and puts the former ones back afterwards. Start sets the kind and
 * deadline, and Update must be called for a passed deadline to end the timer. The parameterised
 * cases check both sides of the deadline to the millisecond.
 */
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// The division must come out even, or the deadlines checked to the millisecond would drift.
constexpr int64_t kCountsPerMillisecond = ManualHostClock::kDefaultFrequency / 1000;

class FixedTimeScale final : public TimeScaleSource
{
public:
    float GetTimeScale() const override { return m_scale; }
    float m_scale = 1.0f;
};

/// A root state whose current child the test chooses.
class FakeRootState final : public CompositeGameState
{
public:
    // Overridden so a test can name any state number as current without adding or entering a
    // child.
    int GetCurrentStateId() const override { return m_current; }
    int m_current = -1;
};

/// A manual clock at a chosen tick count, the time scale source and the root state in place.
class CountdownTimerTest : public testing::Test
{
protected:
    // Installing the source hands back the one it replaces. m_scale is declared ahead of
    // m_previousScale, so it already exists when its address is passed on.
    CountdownTimerTest()
        : m_previousScale(InstallTimeScaleSource(&m_scale)), m_previousRoot(GetService<GameState>(EService_RootGameState))
    {
        SetService<GameState>(EService_RootGameState, &m_root);
    }
    ~CountdownTimerTest() override
    {
        // Both globals must stop pointing at m_root and m_scale before those members are
        // destroyed.
        SetService<GameState>(EService_RootGameState, m_previousRoot);
        InstallTimeScaleSource(m_previousScale);
    }

    // Widened to 64 bits before multiplying, since a start tick such as 0xFFFFFF00 times the
    // counts per millisecond does not fit in 32.
    void SetTickCount(uint32_t milliseconds) { m_clock.Clock().SetCounter(int64_t{milliseconds} * kCountsPerMillisecond); }
    void AdvanceMilliseconds(uint32_t milliseconds) { m_clock.Clock().Advance(int64_t{milliseconds} * kCountsPerMillisecond); }

    ManualClockScope m_clock;
    FixedTimeScale m_scale;
    const TimeScaleSource* m_previousScale;
    FakeRootState m_root;
    GameState* m_previousRoot;
    CountdownTimer m_timer;
};

struct TimedCase
{
    const char* m_name;
    uint32_t m_startTick;
    int m_kind;
    uint32_t m_milliseconds;
    uint32_t m_runsFor;   ///< milliseconds until Update ends it
};

class CountdownTimedTest : public CountdownTimerTest, public testing::WithParamInterface<TimedCase>
{
};

const TimedCase kTimedCases[] = {
    {"Kind2WithoutLengthRunsOneSecond", 5000, 2, 0, 1000},
    {"Kind1", 0, 1, 250, 250},
    {"Kind4", 123456, 4, 1, 1},
    {"DeadlinePastTheTickCountWrap", 0xFFFFFF00u, 3, 1000, 1000},
};

TEST_P(CountdownTimedTest, RunsUntilItsDeadline)
{
    const TimedCase& c = GetParam();
    SetTickCount(c.m_startTick);
    m_timer.Start(c.m_kind, c.m_milliseconds);
    // The sum is unsigned and wraps as the deadline does: 0xFFFFFF00 + 1000 gives 744.
    EXPECT_EQ(m_timer.GetDeadline(), c.m_startTick + c.m_runsFor);
    m_timer.Update();
    EXPECT_TRUE(m_timer.IsRunning());

    // One millisecond short of the deadline the timer still runs; reaching the deadline exactly
    // ends it.
    AdvanceMilliseconds(c.m_runsFor - 1);
    m_timer.Update();
    EXPECT_TRUE(m_timer.IsRunning());
    EXPECT_EQ(m_timer.GetKind(), c.m_kind);

    AdvanceMilliseconds(1);
    m_timer.Update();
    EXPECT_FALSE(m_timer.IsRunning());
    EXPECT_EQ(m_timer.GetKind(), 0);
    EXPECT_EQ(m_timer.GetDeadline(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CountdownKinds, CountdownTimedTest, testing::ValuesIn(kTimedCases),
                         [](const testing::TestParamInfo<TimedCase>& entry) { return entry.param.m_name; });

TEST_F(CountdownTimerTest, OtherKindsRunUntilStartedWithKindZero)
{
    SetTickCount(1000);
    // Kind 5 ignores the length, so the deadline stays 0 and no amount of time ends it.
    m_timer.Start(5, 200);
    EXPECT_EQ(m_timer.GetDeadline(), 0u);
    AdvanceMilliseconds(100000);
    m_timer.Update();
    EXPECT_TRUE(m_timer.IsRunning());
    EXPECT_EQ(m_timer.GetKind(), 5);

    m_timer.Start(0, 500);
    EXPECT_FALSE(m_timer.IsRunning());
    EXPECT_EQ(m_timer.GetDeadline(), 0u);

    // A negative kind runs as well; it is kind zero that means stopped.
    m_timer.Start(-1, 0);
    m_timer.Update();
    EXPECT_TRUE(m_timer.IsRunning());
}

TEST_F(CountdownTimerTest, RestartingMovesTheDeadline)
{
    SetTickCount(0);
    m_timer.Start(1, 100);
    AdvanceMilliseconds(90);
    // The deadline moves from 100 to 190, so the timer is still running at 110.
    m_timer.Start(1, 100);
    AdvanceMilliseconds(20);
    m_timer.Update();
    EXPECT_TRUE(m_timer.IsRunning());
}

TEST_F(CountdownTimerTest, FastForwardKeepsItRunningUnlessAVideoPlays)
{
    // The timer was never started, so its kind is 0 and the fast scale alone makes it count as
    // running.
    m_scale.m_scale = 100.0f;
    EXPECT_TRUE(m_timer.IsRunning());
    m_root.m_current = CountdownTimer::kFmvPlaybackStateService;
    EXPECT_FALSE(m_timer.IsRunning());
    // With a kind other than 0 it runs even while the playback state is current.
    m_timer.Start(5, 0);
    EXPECT_TRUE(m_timer.IsRunning());

    m_timer.Start(0, 0);
    // Leaves the playback state, so the next two answers depend on the scale: neither 1 nor 0
    // counts as fast.
    m_root.m_current = 133;
    m_scale.m_scale = 1.0f;
    EXPECT_FALSE(m_timer.IsRunning());
    m_scale.m_scale = 0.0f;
    EXPECT_FALSE(m_timer.IsRunning());

    // Without a root state or a time scale source the kind decides.
    m_scale.m_scale = 100.0f;
    // With no root state there is no playback state to match, so the fast scale still makes it
    // run.
    SetService<GameState>(EService_RootGameState, nullptr);
    EXPECT_TRUE(m_timer.IsRunning());
    InstallTimeScaleSource(nullptr);
    EXPECT_FALSE(m_timer.IsRunning());
}

TEST_F(CountdownTimerTest, IsMadeByItsServiceNumber)
{
    CountdownTimer* timer = StoreCreatedService<CountdownTimer>(EService_CountdownTimer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetKind(), 0);
    EXPECT_FALSE(timer->IsRunning());
    DestroyService<CountdownTimer>(EService_CountdownTimer);
    EXPECT_EQ(GetService<CountdownTimer>(EService_CountdownTimer), nullptr);
}
}  // namespace
