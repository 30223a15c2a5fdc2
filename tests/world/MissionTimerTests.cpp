/*
 * Drives a mission timer from a game clock whose ticks the tests add by hand, and checks its
 * value, direction and expiry. The fixture puts its clock into the service table before it resets
 * the timer, which takes the current time from there. StepAndAsk adds a tick, 120 to the second,
 * and asks for expiry after each one, so a test can name the exact step of a report. A report is
 * given once; setting the value allows the next.
 */
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/MissionTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class MissionTimerTest : public ::testing::Test
{
protected:
    MissionTimerTest()
    {
        ServiceTable[EService_GameClock] = &m_clock;
        m_timer.Reset();
    }
    ~MissionTimerTest() override { ServiceTable[EService_GameClock] = nullptr; }

    /// Steps the game clock and asks the timer after each step; answers the steps it reported on.
    std::vector<int32_t> StepAndAsk(int32_t steps)
    {
        std::vector<int32_t> reported;
        for (int32_t i = 1; i <= steps; ++i)
        {
            // The tick comes before the question, so step i describes the timer after i ticks.
            ++m_clock.m_worldTickCount;
            if (m_timer.HasExpired())
                reported.push_back(i);
        }
        return reported;
    }

    // Starts at tick 1000 and not at 0, so a value taken from the clock differs from a cleared
    // one.
    GameClock m_clock{0.0f, 1000};
    MissionTimer m_timer{};
};

TEST_F(MissionTimerTest, CountsStopsAndSwitchesDirectionKeepingItsValue)
{
    m_timer.SetStopped(false);
    m_timer.SetValue(30.0f);
    EXPECT_FLOAT_EQ(m_timer.GetValue(), 30.0f);
    // 60 ticks are half a second: 30 becomes 29.5.
    StepAndAsk(60);
    EXPECT_NEAR(m_timer.GetValue(), 29.5f, 1e-3f);

    m_timer.SetStopped(true);
    StepAndAsk(120);
    EXPECT_NEAR(m_timer.GetValue(), 29.5f, 1e-3f);

    // Running again downwards, then switched to counting up: the value survives, then rises.
    m_timer.SetStopped(false);
    StepAndAsk(60);
    EXPECT_NEAR(m_timer.GetValue(), 29.0f, 1e-3f);
    m_timer.SetCountUp(true);
    EXPECT_NEAR(m_timer.GetValue(), 29.0f, 1e-3f);
    StepAndAsk(120);
    EXPECT_NEAR(m_timer.GetValue(), 30.0f, 1e-3f);
}

TEST_F(MissionTimerTest, ReportsItsExpiryOnceWhileShown)
{
    struct Case
    {
        const char* m_name;
        bool m_shown;
        bool m_stopped;
        bool m_countUp;
        float m_value;
        std::vector<int32_t> m_reportedSteps;
    };
    const Case cases[] = {
        {"stopped at 0 while shown", true, true, false, 0.0f, {1}},
        {"set to 0 counting down", true, false, false, 0.0f, {1}},
        // 0.004 s is half a step: the step that passes 0 reports, and only that one.
        {"count-down stepping past 0", true, false, false, 0.004f, {1}},
        {"count-down of a second", true, false, false, 1.0f, {120}},
        {"counting up from below 0 passes 0 between steps", true, false, true, -0.004f, {}},
        {"hidden at 0", false, true, false, 0.0f, {}},
        {"hidden count-down", false, false, false, 0.004f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // The cases share one timer, so each starts from a reset. The clock runs on between them.
        m_timer.Reset();
        m_timer.Show(c.m_shown);
        m_timer.SetStopped(c.m_stopped);
        m_timer.SetCountUp(c.m_countUp);
        // Set last, with direction and stop already chosen, and it clears any earlier report.
        m_timer.SetValue(c.m_value);
        // 240 steps run well past the latest expected report at 120, so a repeated one would show
        // up.
        EXPECT_EQ(StepAndAsk(240), c.m_reportedSteps);
    }
}

TEST_F(MissionTimerTest, CountingUpReportsAtExactlyZeroAndSettingTheValueAllowsAnotherReport)
{
    m_timer.Show(true);
    m_timer.SetStopped(false);
    m_timer.SetCountUp(true);
    m_timer.SetValue(0.0f);
    // No tick has passed since the value was set, so it is still exactly 0. A tick later the timer
    // would stand above 0 and not report.
    EXPECT_TRUE(m_timer.HasExpired());
    EXPECT_FALSE(m_timer.HasExpired());

    // Stopping keeps the report: the stopped value 0 is not reported again.
    m_timer.SetStopped(true);
    EXPECT_FALSE(m_timer.HasExpired());
    m_timer.SetValue(0.0f);
    EXPECT_TRUE(m_timer.HasExpired());
}

TEST_F(MissionTimerTest, ResetHidesAndStopsAtTheCurrentTime)
{
    m_timer.Show(true);
    m_timer.SetSpareFlag(true);
    m_timer.SetCountUp(true);
    m_timer.Reset();
    EXPECT_FALSE(m_timer.IsShown());
    EXPECT_TRUE(m_timer.IsStopped());
    EXPECT_FALSE(m_timer.IsCountingUp());
    EXPECT_FALSE(m_timer.GetSpareFlag());
    // A reset timer shows the clock's time in seconds, 1000 / 120 = 8.33, and not 0.
    EXPECT_NEAR(m_timer.GetValue(), 1000.0f / 120.0f, 1e-4f);
}
} // namespace
