/*
 * Runs the real FrameLoop against scripted window messages and a manual clock, and checks when it
 * ticks, sleeps, pauses and ends. Tests queue messages, with a break marking where one frame's
 * pumping stops, and then call the loop with a pass limit so that it must return. The fixture
 * records the ticks handed to the Ticker and the events posted, which are compared with the
 * expected lists. The last cases cover parsing the text of a frame limit.
 */
#include "core/app/application/ApplicationGlobals.h"
#include "core/app/application/FrameLoop.h"
#include "core/time/PerfTimer.h"
#include "tests/core/app/ApplicationFixture.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace
{
constexpr int64_t kTicksPerSecond = 10'000'000;   // the manual clock's 10 MHz
// A tenth of a second, or 1,000,000 ticks; a longer frame is counted as this much.
constexpr int64_t kMaxFrameTicks = kTicksPerSecond / 10;

class FrameLoopTest : public ApplicationFixture
{
};
} // namespace

TEST_F(FrameLoopTest, StartsUpWithARenderer)
{
    EXPECT_TRUE(m_started);
    EXPECT_TRUE(m_application->IsPauseInBackground());
}

TEST_F(FrameLoopTest, FocusLossAndReturnPostPauseAndUnpauseOnceThenTickTheMaximum)
{
    constexpr int kBackgroundFrames = 30;   // 5 ms of sleep each: longer than the maximum frame
    Windows().QueueFocus(false);
    QueueEmptyFrames(kBackgroundFrames);
    Windows().QueueFocus(true);
    Windows().QueueBreak();

    // Of the 32 passes, 30 sleep without ticking and two tick. The sleeps add up to 150 ms, more
    // than the 100 ms maximum, so the second tick is cut to 1,000,000.
    const uint64_t passes = FrameLoop(*m_application, kBackgroundFrames + 2);

    EXPECT_EQ(passes, uint64_t(kBackgroundFrames + 2));
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{"framework_pause", "framework_unpause"}));
    EXPECT_EQ(m_steps.m_steps, (std::vector<int64_t>{0, kMaxFrameTicks}))
        << "no tick while paused, then the first tick counts as the maximum";
    EXPECT_EQ(m_platform.Clock().GetSleptMilliseconds(), uint64_t(kBackgroundFrames * 5));
}

TEST_F(FrameLoopTest, WithoutPauseInBackgroundTheGameTicksBehindOtherWindowsAndStillSleeps)
{
    m_application->DisablePauseInBackground();
    Windows().QueueFocus(false);
    Windows().QueueBreak();

    FrameLoop(*m_application, 3);

    EXPECT_TRUE(m_recorder.m_events.empty());
    // 5 ms is 50,000 ticks. The first tick is 0 because no time has passed yet; each later one
    // measures the sleep of the frame before it.
    const int64_t sleepTicks = 5 * kTicksPerSecond / 1000;
    EXPECT_EQ(m_steps.m_steps, (std::vector<int64_t>{0, sleepTicks, sleepTicks}));
    EXPECT_EQ(m_platform.Clock().GetSleptMilliseconds(), 15u);
}

/// How long a frame took, and the tick the next frame must give the Ticker.
struct FrameTimeCase
{
    const char* m_name;
    int64_t m_frameTicks;
    int64_t m_expectedTick;
};

class FrameTimeTest : public FrameLoopTest, public ::testing::WithParamInterface<FrameTimeCase>
{
};

TEST_P(FrameTimeTest, ElapsedTimeIsClampedToTheMaximum)
{
    // Makes the first frame take this long. The loop sees the cost only when the second pass
    // measures the elapsed time, hence two passes and a check of the second step.
    m_steps.m_nextFrameCost = GetParam().m_frameTicks;

    FrameLoop(*m_application, 2);

    ASSERT_EQ(m_steps.m_steps.size(), 2u);
    EXPECT_EQ(m_steps.m_steps[1], GetParam().m_expectedTick);
}

// The boundary is covered from both sides: 1,000,000 passes unchanged and 1,000,001 is cut by one.
// A clock that went backwards also yields the maximum, not a negative or zero tick.
INSTANTIATE_TEST_SUITE_P(
    FrameTimes, FrameTimeTest,
    ::testing::Values(FrameTimeCase{"Short", kTicksPerSecond / 60, kTicksPerSecond / 60},
                      FrameTimeCase{"ExactlyTheMaximum", kMaxFrameTicks, kMaxFrameTicks},
                      FrameTimeCase{"JustAbove", kMaxFrameTicks + 1, kMaxFrameTicks},
                      FrameTimeCase{"Stall", 30 * kTicksPerSecond, kMaxFrameTicks},
                      FrameTimeCase{"Backwards", -kTicksPerSecond, kMaxFrameTicks}),
    [](const ::testing::TestParamInfo<FrameTimeCase>& entry) { return std::string(entry.param.m_name); });

/// An event posted before the loop, and whether it ends the loop in the first frame.
struct QuitEventCase
{
    const char* m_name;
    const char* m_text;
    bool m_quits;
};

class QuitEventTest : public FrameLoopTest, public ::testing::WithParamInterface<QuitEventCase>
{
};

TEST_P(QuitEventTest, OnlyTheEventQuitEndsTheLoop)
{
    constexpr uint64_t kLimit = 4;
    // Posted before the loop starts, so a quit has to show in the very first pass; any other event
    // lets the loop run to its limit.
    m_events->Post(GetParam().m_text);

    const uint64_t passes = FrameLoop(*m_application, kLimit);

    EXPECT_EQ(passes, GetParam().m_quits ? 1u : kLimit);
}

// Letter case and an argument make no difference, but the name must match as a whole: "quitting"
// does not end the loop.
INSTANTIATE_TEST_SUITE_P(QuitEvents, QuitEventTest,
                         ::testing::Values(QuitEventCase{"Quit", "quit", true},
                                           QuitEventCase{"UpperCase", "QUIT", true},
                                           QuitEventCase{"WithArgument", "quit now", true},
                                           QuitEventCase{"Quitting", "quitting", false},
                                           QuitEventCase{"Other", "framework_pause", false}),
                         [](const ::testing::TestParamInfo<QuitEventCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(FrameLoopTest, ClosingTheWindowEndsTheLoopAtTheNextFrameAndKeepsTheWindow)
{
    // The close is seen in the first pass, which runs to its end; the loop then stops in the
    // second, far below the limit of 10.
    Windows().QueueMessage(EScriptedMessage_Close);
    Windows().QueueBreak();

    const uint64_t passes = FrameLoop(*m_application, 10);

    EXPECT_EQ(passes, 2u) << "the frame that saw the close still ends normally";
    EXPECT_FALSE(Windows().GetWindows().back().m_destroyed);
}

TEST_F(FrameLoopTest, TheQuitMessageEndsTheLoopInTheFrameThatSeesIt)
{
    Windows().QueueMessage(EScriptedMessage_Quit);
    Windows().QueueMessage(EScriptedMessage_Close);   // never reached: the pump stops at the quit

    const uint64_t passes = FrameLoop(*m_application, 10);

    EXPECT_EQ(passes, 1u);
    // The one message left is the close queued behind the quit.
    EXPECT_EQ(Windows().GetQueuedCount(), 1u);
}

TEST_F(FrameLoopTest, AFrameLimitEndsTheLoopAfterThatManyPasses)
{
    // The foreground window is asked for once a frame, so this count serves as a frame counter.
    // The difference is taken to leave out queries made before the loop.
    const int queriesBefore = Windows().GetForegroundQueryCount();

    const uint64_t passes = FrameLoop(*m_application, 7);

    EXPECT_EQ(passes, 7u);
    EXPECT_EQ(Windows().GetForegroundQueryCount() - queriesBefore, 7) << "one frame per pass";
}

TEST_F(FrameLoopTest, AFramePumpsEveryWaitingMessageButNoMore)
{
    Windows().QueueSize(800, 600);
    Windows().QueueSize(1024, 768);
    Windows().QueueBreak();
    // Queued behind the break, so it belongs to the next frame and must still be waiting after a
    // single pass.
    Windows().QueueSize(320, 200);
    MainLoopRunning = true;

    FrameLoop(*m_application, 1);
    // The flag is global and would otherwise stay set for the tests that follow.
    MainLoopRunning = false;

    EXPECT_EQ(Renderer()->m_sizes, (std::vector<std::string>{"800x600", "1024x768"}));
    EXPECT_EQ(Windows().GetQueuedCount(), 1u);
}

namespace
{
/// A renderer whose frame counter, starting just below the wrap, moves on one frame for every
/// third time it is read (the loop reads it once before the first pass and once a pass).
class EveryThirdReadRenderer final : public RendererService
{
public:
    bool CreateDevice() override { return true; }
    void RenderFrame() override {}
    void Detach() override {}
    int32_t Resize(int, int) override { return 0; }
    // The division comes before the sum: reads 0 to 2 give 0xFFFFFFFE, reads 3 to 5 give
    // 0xFFFFFFFF, and from read 6 the unsigned sum wraps to 0.
    uint32_t GetFrameCounter() const override { return 0xFFFFFFFEu + m_reads++ / 3; }
    bool SetRenderMode(uint32_t /*mode*/) override { return true; }
    uint32_t GetRenderMode() const override { return ERenderMode_Normal; }

private:
    // Mutable because the counter moves on inside a const getter.
    mutable uint32_t m_reads = 0;
};
} // namespace

TEST_F(FrameLoopTest, GivenARendererTheLimitCountsItsFramesAcrossTheCounterWrap)
{
    EveryThirdReadRenderer renderer;

    // The read before the loop gives 0xFFFFFFFE, so four frames later the counter is 2. Read
    // number 12 is the first to return that, and with one read a pass it falls in pass 12.
    // Comparing the values without allowing for the wrap would give another count.
    const uint64_t passes = FrameLoop(*m_application, 4, &renderer);

    EXPECT_EQ(passes, 12u);
}

/// A TAMSOL_FRAMES value and the frame limit it names.
struct FrameLimitCase
{
    const char* m_text;
    uint64_t m_limit;
};

class FrameLimitTest : public ::testing::TestWithParam<FrameLimitCase>
{
};

TEST_P(FrameLimitTest, ParsesOnlyPlainPositiveNumbers)
{
    // Rejected text yields 0, the same answer as the text "0".
    EXPECT_EQ(ParseFrameLimit(GetParam().m_text), GetParam().m_limit);
}

// The whole text must be digits, so a sign, a leading blank or a trailing letter rejects it. The
// largest 64-bit value is still accepted; one more yields 0 instead of wrapping or being capped.
INSTANTIATE_TEST_SUITE_P(Values, FrameLimitTest,
                         ::testing::Values(FrameLimitCase{nullptr, 0}, FrameLimitCase{"", 0},
                                           FrameLimitCase{"600", 600}, FrameLimitCase{"1", 1}, FrameLimitCase{"0", 0},
                                           FrameLimitCase{"-5", 0}, FrameLimitCase{"+5", 0}, FrameLimitCase{" 5", 0},
                                           FrameLimitCase{"5x", 0}, FrameLimitCase{"1e3", 0},
                                           FrameLimitCase{"18446744073709551615", UINT64_MAX},
                                           FrameLimitCase{"18446744073709551616", 0}),
                         [](const testing::TestParamInfo<FrameLimitCase>& entry) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so texts such as "-5" cannot be used as they stand, and one
                             // of the texts is null.
                             return TestNames::Join("Text", entry.param.m_text, "Limit", entry.param.m_limit);
                         });
