/*
 * Checks a looping scale pulse all the way from the layout data that describes it to the scale the
 * animator reports. PulseLayout builds a layout in memory, attaching it to a controller reads the
 * animation records and refuses durations that cannot be played, and a widget's animator is then
 * stepped and its scale compared with a known value or range. Where a case passes the time in
 * itself, it can place the clock where float precision runs out or leap over thousands of periods;
 * SetUpLoopAt has to come first there, as it brings the animator into its loop.
 */
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "tests/support/HangGuard.h"
#include "tests/support/MenuTestSupport.h"
#include "tests/support/world/DataReportCapture.h"
#include "ui/WidgetAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace MenuTest;

namespace
{
constexpr float kPulseTop = 2.0f;

/// A picture whose loop is the layout's record 0.
MenuWidgetSource LoopingPicture()
{
    MenuWidgetSource widget = Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(0));
    widget.m_animations[1] = 0;
    return widget;
}

/// A layout of one screen of looping pictures, their loop a scale pulse of the given period.
MenuLayoutSource PulseLayout(float period, int pictures = 1)
{
    MenuLayoutSource source;
    // The three inner lists hold the kinds, durations and end values of the record's two tracks.
    // The second track has kind 0, which leaves it unused, so its zero duration is not counted as
    // refused.
    source.m_animations = {{{WidgetAnimator::kPulseScale, 0}, {period, 0.0f}, {kPulseTop, 0.0f}}};
    source.m_screens.push_back(Screen("Main", std::vector<MenuWidgetSource>(size_t(pictures), LoopingPicture())));
    return source;
}

/// The pulse's scale a time after its loop began, as a rising and falling line over each period.
float ExpectedPulse(double elapsed, double period)
{
    // An odd number of whole periods means the line is falling. With a period of 0.25, an elapsed
    // time of 0.3 gives periods 1 and p 0.2, so rising is 0.8 and the scale 1.8.
    const double periods = std::floor(elapsed / period);
    const double p = elapsed / period - periods;
    const double rising = std::fmod(periods, 2.0) == 0.0 ? p : 1.0 - p;
    return float(1.0 + (kPulseTop - 1.0) * rising);
}

/// Starts the animator and sets its loop up at the given time.
void SetUpLoopAt(WidgetAnimator& animator, float now)
{
    // Both steps use the same time, so reaching the loop takes no time from it and the pulse
    // counts from now. A failed ASSERT here leaves this helper but not the test that called it.
    animator.Start(false);
    animator.StepAt(now);
    animator.StepAt(now);
    ASSERT_EQ(animator.Phase(), WidgetAnimator::EPhase_Loop);
}
} // namespace

struct UnplayableDuration
{
    const char* m_name;
    float m_seconds;
};

class WidgetAnimatorUnplayableDuration : public testing::TestWithParam<UnplayableDuration>
{
};

TEST_P(WidgetAnimatorUnplayableDuration, IsRefusedWhenReadAndTheLoopStaysStill)
{
    HangGuard guard("stepping a loop of an unplayable duration", std::chrono::seconds(20));
    ServiceScope services;
    MenuPageController controller;
    ASSERT_TRUE(Attach(controller, PulseLayout(GetParam().m_seconds)));
    EXPECT_EQ(controller.RefusedDurationCount(), 1u);
    // Whatever bad value was read, the record holds 0 afterwards, so code that reads the record
    // later has one value to check for.
    EXPECT_EQ(controller.GetAnimationRecord(0)->m_duration[0], 0.0f);
    WidgetAnimator& animator = *controller.Screen(0)->Widget(0)->Animator();
    HeldInputs inputs;
    for (int update = 0; update < 4; ++update)
    {
        Step(controller, inputs);
        animator.Step();
    }
    EXPECT_EQ(animator.Phase(), WidgetAnimator::EPhase_Loop);
    EXPECT_FLOAT_EQ(animator.Scale(), 1.0f);
}

// The value 1e-40 is above zero though below the smallest normal float, and NaN fails every
// ordered comparison, so a check that refuses only durations at or below zero would let both
// through.
INSTANTIATE_TEST_SUITE_P(Durations, WidgetAnimatorUnplayableDuration,
                         testing::Values(UnplayableDuration{"Zero", 0.0f}, UnplayableDuration{"Denormal", 1e-40f},
                                         UnplayableDuration{"Negative", -1.0f},
                                         UnplayableDuration{"NotANumber", std::numeric_limits<float>::quiet_NaN()},
                                         UnplayableDuration{"Infinite", std::numeric_limits<float>::infinity()},
                                         UnplayableDuration{"BelowOneUpdate", 0.5f * MenuPageController::kClockStep}),
                         [](const testing::TestParamInfo<UnplayableDuration>& param) {
                             return std::string(param.param.m_name);
                         });

TEST(WidgetAnimator, RefusedDurationsAreReportedOnceInOneLineAndOthersPass)
{
    MenuLayoutSource source = PulseLayout(std::numeric_limits<float>::quiet_NaN());
    // An unused track and a sane fade keep their durations.
    source.m_animations.push_back({{WidgetAnimator::kFadeIn, 0}, {0.2f, 0.0f}, {0.0f, 0.0f}});
    // Both tracks of this record are bad. Together with the NaN of record 0 they make the three
    // refusals expected below, while record 1 adds none.
    source.m_animations.push_back({{WidgetAnimator::kWaveX, WidgetAnimator::kFadeIn}, {-1.0f, 1e-40f}, {0.1f, 0.0f}});
    const std::vector<uint8_t> layout = MenuLayoutWriter::Write(source, MenuLayoutWriter::CurrentSizes());
    ChunkArchiveWriter writer;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(writer.AddEntry(kMenuLayoutTag, 1, layout.data(), uint32_t(layout.size())));
    ASSERT_TRUE(writer.Write(image, error)) << error;
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(image.data(), image.size()));

    // The capture is set up before the attach, because the durations are read and reported during
    // that call.
    DataReportCapture reports;
    ServiceScope services;
    MenuPageController controller;
    controller.AttachChunkWithArgument(36, archive, 0);
    EXPECT_EQ(controller.ScreenCount(), 1u) << "the layout is kept";
    EXPECT_EQ(controller.RefusedDurationCount(), 3u);
    EXPECT_FLOAT_EQ(controller.GetAnimationRecord(1)->m_duration[0], 0.2f);
    EXPECT_EQ(controller.GetAnimationRecord(1)->m_duration[1], 0.0f);
    ASSERT_EQ(DataReportCapture::Lines().size(), 1u);
    EXPECT_TRUE(DataReportCapture::Holds("3 animation tracks")) << DataReportCapture::Lines()[0];
    EXPECT_TRUE(DataReportCapture::Holds("they do not run")) << DataReportCapture::Lines()[0];
}

TEST(WidgetAnimator, PeriodLostToTheClocksPrecisionEndsTheTrackInOneCall)
{
    HangGuard guard("stepping a loop whose period is below the clock's precision", std::chrono::seconds(20));
    ServiceScope services;
    MenuPageController controller;
    ASSERT_TRUE(Attach(controller, PulseLayout(0.01f)));
    // This period passes the check made on reading, so the stepping itself has to cope with it.
    EXPECT_EQ(controller.RefusedDurationCount(), 0u);
    WidgetAnimator& animator = *controller.Screen(0)->Widget(0)->Animator();
    // Near 1e9 neighbouring floats are 64 apart, so adding 0.01 to the time leaves it unchanged. A
    // loop that catches up one period at a time would make no progress.
    SetUpLoopAt(animator, 1e9f);
    animator.StepAt(1e9f);
    animator.StepAt(1e9f + 128.0f);
    EXPECT_TRUE(std::isfinite(animator.Scale()));
    // The place within a period cannot be told at this precision, so the test pins the range of
    // the pulse and not an exact scale.
    EXPECT_GE(animator.Scale(), 1.0f);
    EXPECT_LE(animator.Scale(), kPulseTop);
}

TEST(WidgetAnimator, SaneLoopKeepsItsValuesAndALongPauseCostsOneStep)
{
    constexpr float kPeriod = 0.25f;
    ServiceScope services;
    MenuPageController controller;
    ASSERT_TRUE(Attach(controller, PulseLayout(kPeriod, 2)));
    WidgetAnimator& everyUpdate = *controller.Screen(0)->Widget(0)->Animator();
    WidgetAnimator& afterPause = *controller.Screen(0)->Widget(1)->Animator();
    const float start = 3.0f;
    SetUpLoopAt(everyUpdate, start);
    SetUpLoopAt(afterPause, start);
    float now = start;
    for (int update = 1; update <= 1000; ++update)
    {
        now += MenuPageController::kClockStep;
        everyUpdate.StepAt(now);
        // The expected value uses the summed float time, not update times the clock step, so
        // rounding gathered in now affects both sides alike.
        ASSERT_NEAR(everyUpdate.Scale(), ExpectedPulse(double(now) - start, kPeriod), 2e-4) << "update " << update;
    }
    // One step covers the time the other animator took in 1000, and both must arrive at the same
    // scale.
    afterPause.StepAt(now);
    EXPECT_NEAR(afterPause.Scale(), everyUpdate.Scale(), 2e-4);
    // Hours of menu time in one call.
    const float later = now + 10000.0f * kPeriod + 0.1f;
    // The tolerance is wider because floats above 2048 are at least 1/4096 s apart. The pulse
    // moves 4 units of scale a second, so one such step is already worth about 0.001.
    afterPause.StepAt(later);
    EXPECT_NEAR(afterPause.Scale(), ExpectedPulse(double(later) - start, kPeriod), 2e-3);
}
