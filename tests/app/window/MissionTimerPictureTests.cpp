// The game through the real renderer with the mission timer set to 90 s counting down and shown,
// and its HUD group shown, as a mission's clock does: the timer's digits read 01 30 while it stands,
// and 01 20 after it ran 1200 world steps. The digits are read off the picture stroke by stroke.
#include "core/app/CountdownTimer.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudItemTables.h"
#include "ui/hud/OverlayManager.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr int32_t kTimerPlaces = 2;
/// The demo plays in the "Now" era.
constexpr int32_t kTimerEra = 1;
constexpr int32_t kTimerSetAtStep = 60;
constexpr int32_t kTimerRunSteps = 1200;

struct TimerPictureSeen
{
    /// 0: the timer stands at 90 s; else it runs this many steps and stands again.
    int32_t m_runSteps = 0;
    bool m_set = false;
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    HudDigitCell m_minutes[kTimerPlaces];
    HudDigitCell m_seconds[kTimerPlaces];
};
TimerPictureSeen s_timerPicture;

/// The two digit sprites of a timer part (its last two places).
void TimerIds(int32_t part, int32_t (&out)[kTimerPlaces])
{
    const HudDigitsSpec& spec = HudItemTables::ForEra(kTimerEra).m_timer[part];
    out[0] = spec.m_digits[HudDigitStrip::kPlaces - 2];
    out[1] = spec.m_digits[HudDigitStrip::kPlaces - 1];
}

class TimerPictureScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TimerPictureSeen& run = s_timerPicture;
        SessionController* const session = PlaySession();
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        MissionTimer* const timer = GetService<MissionTimer>(EWorldService_MissionTimer);
        HudItemSet* const items = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
        if (session == nullptr || timer == nullptr || items == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (!run.m_set && steps >= kTimerSetAtStep)
        {
            // As a mission's clock sets it: 90 s counting down, shown, with its HUD group.
            timer->SetStopped(true);
            timer->SetCountUp(false);
            timer->SetValue(90.0f);
            timer->Show(true);
            timer->SetStopped(run.m_runSteps == 0);
            items->ShowGroup(HudItemTables::ForEra(kTimerEra).m_groups.m_mission1);
            run.m_set = true;
        }
        if (run.m_set && run.m_runSteps > 0 && steps >= kTimerSetAtStep + run.m_runSteps)
            timer->SetStopped(true);
        std::copy(overlays->GetViewport(), overlays->GetViewport() + 4, run.m_viewport);
        int32_t ids[kTimerPlaces];
        TimerIds(0, ids);
        NoteHudDigitCells(overlays->GetOverlaySet(), ids, run.m_minutes);
        TimerIds(1, ids);
        NoteHudDigitCells(overlays->GetOverlaySet(), ids, run.m_seconds);
    }
};

void RegisterTimerPictureRun()
{
    RegisterService(&CreateOnHeap<TimerPictureScript, CountdownTimer>, EService_CountdownTimer);
}

struct TimerReading
{
    int32_t m_minutes = -1;
    int32_t m_seconds = -1;
};

TimerReading RunTimerPicture(int32_t runSteps)
{
    s_timerPicture = TimerPictureSeen{};
    s_timerPicture.m_runSteps = runSteps;
    GamePicture picture;
    // 1/30 s frames of 4 world steps, enough to pass the set step and the run after the loading.
    RunDemoPicture(picture, runSteps > 0 ? "600" : "60", &RegisterTimerPictureRun, 1.0 / 30.0);
    TimerReading reading;
    if (picture.m_pixels.empty())
        return reading;
    reading.m_minutes = HudDigitReading::ReadNumber(picture, s_timerPicture.m_viewport, s_timerPicture.m_minutes);
    reading.m_seconds = HudDigitReading::ReadNumber(picture, s_timerPicture.m_viewport, s_timerPicture.m_seconds);
    return reading;
}
} // namespace

TEST(MissionTimerPicture, TheTimerReadsOneThirtyThenOneTwentyAfterTwelveHundredSteps)
{
    const TimerReading standing = RunTimerPicture(0);
    ASSERT_TRUE(s_timerPicture.m_set) << "the timer was set in play";
    EXPECT_EQ(standing.m_minutes, 1) << "the minutes read 01";
    EXPECT_EQ(standing.m_seconds, 30) << "the seconds read 30";

    const TimerReading ran = RunTimerPicture(kTimerRunSteps);
    EXPECT_EQ(ran.m_minutes, 1) << "the minutes read 01";
    EXPECT_EQ(ran.m_seconds, 20) << "the seconds read 20";
}
