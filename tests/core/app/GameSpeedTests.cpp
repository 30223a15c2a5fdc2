// The game speed: the world-step entry runs at 120 × A × B Hz, re-rated at once on every change
// with its phase kept; unusable factors are refused; a factor set while no entry is attached waits
// for the next one.
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameSpeed.h"
#include "core/time/PerfTimer.h"
#include "core/time/Ticker.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Counts its firings, so a test can compare the number of steps with the time it gave the ticker.
class CountingStep final : public TickEntry
{
public:
    void Fire() override { ++m_fires; }
    int m_fires = 0;
};

class GameSpeedTest : public testing::Test
{
protected:
    // GameSpeed is reached through one shared instance, so factors set by an earlier test would
    // still hold here without a reset.
    GameSpeedTest() { GameSpeed::Get().Reset(); }
    ~GameSpeedTest() override
    {
        // Detaching comes first, while the ticker and the step still exist. The body of a
        // destructor runs before the members die, and the shared instance must not keep using them
        // afterwards.
        GameSpeed::Get().DetachWorldStep(m_ticker, m_step);
        GameSpeed::Get().Reset();
    }

    /// Ticks of one game tick, 1/120 s.
    static int64_t TickOf120Hz() { return PerfTimer::SecondsToTicks(1.0f / 120.0f); }

    // Declared first, so it is made before the ticker and the step and outlives both.
    ManualClockScope m_clock;
    Ticker m_ticker;
    CountingStep m_step;
};
} // namespace

TEST_F(GameSpeedTest, TheWorldStepRunsAt120HzAtNormalSpeed)
{
    GameSpeed::Get().AttachWorldStep(m_ticker, m_step);
    // A single Tick covering a whole second has to fire once for each period that elapsed, not
    // once per call.
    m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f));
    EXPECT_EQ(m_step.m_fires, 120);
}

TEST_F(GameSpeedTest, ScaleZeroStopsTheWorldStepAndOneResumesItInPhase)
{
    GameSpeed& speed = GameSpeed::Get();
    speed.AttachWorldStep(m_ticker, m_step);
    // A quarter of a period is too short to fire, but leaves a phase that the pause has to
    // preserve.
    m_ticker.Tick(TickOf120Hz() / 4);
    const float phase = m_step.Phase();
    ASSERT_NEAR(phase, 0.25f, 1e-3f);

    ASSERT_TRUE(speed.SetTimeScale(0.0f));
    // At normal speed these two seconds would give 240 steps.
    m_ticker.Tick(PerfTimer::SecondsToTicks(2.0f));
    EXPECT_EQ(m_step.m_fires, 0) << "a paused world takes no steps";
    EXPECT_NEAR(m_step.Phase(), phase, 1e-3f) << "and keeps its phase";

    ASSERT_TRUE(speed.SetTimeScale(1.0f));
    EXPECT_NEAR(m_step.Phase(), phase, 1e-3f);
    // A quarter of the period is already behind, so three quarters remain. Stopping 2 ticks short
    // and then adding 4 crosses the boundary while leaving room for integer rounding. Had the
    // phase been lost, no step would come here.
    m_ticker.Tick(TickOf120Hz() * 3 / 4 - 2);
    EXPECT_EQ(m_step.m_fires, 0) << "the step resumes where it stood";
    m_ticker.Tick(4);
    EXPECT_EQ(m_step.m_fires, 1);
}

TEST_F(GameSpeedTest, ScaleOneHundredRunsOneHundredStepsPerGameTick)
{
    GameSpeed::Get().AttachWorldStep(m_ticker, m_step);
    ASSERT_TRUE(GameSpeed::Get().SetTimeScale(GameSpeed::kFastForward));
    // One game tick is 1/120 s, and the rate is now 120 × 100 = 12000 Hz, which gives 100 steps.
    m_ticker.Tick(TickOf120Hz());
    EXPECT_EQ(m_step.m_fires, 100);
}

TEST_F(GameSpeedTest, ThePauseFactorMultipliesTheTimeScale)
{
    GameSpeed& speed = GameSpeed::Get();
    speed.AttachWorldStep(m_ticker, m_step);
    ASSERT_TRUE(speed.SetTimeScale(2.0f));
    ASSERT_TRUE(speed.SetPauseFactor(0.5f));
    // 120 × 2 × 0.5 = 120 Hz; with the pause factor at 0.25 below, 120 × 2 × 0.25 = 60 Hz.
    EXPECT_FLOAT_EQ(speed.GetWorldStepRate(), 120.0f);
    ASSERT_TRUE(speed.SetPauseFactor(0.25f));
    EXPECT_FLOAT_EQ(speed.GetWorldStepRate(), 60.0f);
    m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f));
    EXPECT_EQ(m_step.m_fires, 60);
}

struct RefusedFactor
{
    const char* m_name;
    float m_value;
};

class GameSpeedRefusalTest : public GameSpeedTest, public testing::WithParamInterface<RefusedFactor>
{
};

TEST_P(GameSpeedRefusalTest, AnUnusableFactorIsRefusedAndTheRateStays)
{
    GameSpeed& speed = GameSpeed::Get();
    speed.AttachWorldStep(m_ticker, m_step);
    // A scale other than the default lets the test tell a refusal that keeps the old value from
    // one that falls back to 1.
    ASSERT_TRUE(speed.SetTimeScale(2.0f));
    const int64_t period = m_step.GetPeriod();

    EXPECT_FALSE(speed.SetTimeScale(GetParam().m_value));
    EXPECT_FALSE(speed.SetPauseFactor(GetParam().m_value));
    EXPECT_EQ(speed.GetTimeScale(), 2.0f);
    EXPECT_EQ(speed.GetPauseFactor(), 1.0f);
    EXPECT_EQ(m_step.GetPeriod(), period);
    EXPECT_FALSE(m_step.IsPaused());
}

// Not-a-number needs its own case because it compares false with everything, so a plain check for
// values below zero would let it through. The names become test name suffixes and therefore hold
// letters only.
INSTANTIATE_TEST_SUITE_P(Factors, GameSpeedRefusalTest,
                         testing::Values(RefusedFactor{"Negative", -1.0f},
                                         RefusedFactor{"NegativeZeroPointOne", -0.1f},
                                         RefusedFactor{"NotANumber", std::numeric_limits<float>::quiet_NaN()},
                                         RefusedFactor{"Infinite", std::numeric_limits<float>::infinity()},
                                         RefusedFactor{"NegativeInfinite", -std::numeric_limits<float>::infinity()}),
                         [](const testing::TestParamInfo<RefusedFactor>& factor) { return std::string(factor.param.m_name); });

TEST_F(GameSpeedTest, AFactorSetWithoutAWorldStepIsAppliedWhenTheStepIsNextAttached)
{
    GameSpeed& speed = GameSpeed::Get();
    ASSERT_TRUE(speed.SetTimeScale(0.5f));
    ASSERT_TRUE(speed.SetPauseFactor(0.5f));
    speed.AttachWorldStep(m_ticker, m_step);
    m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f));
    // 120 × 0.5 × 0.5 = 30 Hz, so both waiting factors were applied on attaching.
    EXPECT_EQ(m_step.m_fires, 30);

    // Detached, a change no longer reaches the entry.
    speed.DetachWorldStep(m_ticker, m_step);
    EXPECT_FALSE(m_step.IsInTicker());
    ASSERT_TRUE(speed.SetTimeScale(1.0f));
    EXPECT_EQ(m_step.GetPeriod(), PerfTimer::SecondsToTicks(1.0f / 30.0f)) << "still the rate it was detached at";

    // Attached at scale 0 the entry waits, paused, for a usable rate.
    ASSERT_TRUE(speed.SetTimeScale(0.0f));
    speed.AttachWorldStep(m_ticker, m_step);
    m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f));
    // The count is still the 30 from the first second.
    EXPECT_EQ(m_step.m_fires, 30);
    ASSERT_TRUE(speed.SetTimeScale(1.0f));
    m_ticker.Tick(PerfTimer::SecondsToTicks(1.0f));
    // The pause factor is still 0.5, so the rate is 120 × 1 × 0.5 = 60 Hz, and 30 + 60 = 90.
    EXPECT_EQ(m_step.m_fires, 90);
}

TEST_F(GameSpeedTest, TheCountdownTimerReadsTheTimeScaleWhileTheWorldStepIsAttached)
{
    // The source is compared with what was there before, so the test does not depend on which
    // source, if any, was installed.
    const TimeScaleSource* const before = GetTimeScaleSource();
    GameSpeed::Get().AttachWorldStep(m_ticker, m_step);
    EXPECT_EQ(GetTimeScaleSource(), &GameSpeed::Get());
    GameSpeed::Get().DetachWorldStep(m_ticker, m_step);
    EXPECT_EQ(GetTimeScaleSource(), before);
}
