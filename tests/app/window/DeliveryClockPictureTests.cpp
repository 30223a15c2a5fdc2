// The game run over the demo tree on SDL and OpenGL, the other backends null, begun at the title in
// each era ("Then" by "New game", "Now" by the pause menu's "Other era" after it): F gets the player
// out of the red car and W, A, S, D walk it onto Delivery's marker, which starts Delivery and its clock.
// Half a second in, with 89.5 s left, the clock's digits read 01 29 off the picture; ten seconds
// later, with 79.5 s left, they read 01 19: the seconds' cells changed as the player reads them. The
// digits are read stroke by stroke where the HUD drew its timer's digit sprites.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DeliveryStartKeys.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudItemTables.h"
#include "ui/hud/OverlayManager.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace DeliveryClockPicture
{
constexpr const char* kFrameLimit = "20000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kSettleSteps = 120;
constexpr int32_t kPhaseLimit = 20 * kStepsPerSecond;
/// The timer's minutes and seconds parts, two places each.
constexpr int32_t kPlaces = 2;
/// The pictures: half a second into the clock (89.5 s left), and ten seconds later (79.5 s left),
/// each in the middle of a second so that the HUD's refresh every fourth frame reads the same.
constexpr int32_t kFirstPictureStep = kStepsPerSecond / 2;
constexpr int32_t kSecondPictureStep = kFirstPictureStep + 10 * kStepsPerSecond;

struct ClockPicture : HudShot
{
    HudDigitCell m_minutes[kPlaces];
    HudDigitCell m_seconds[kPlaces];
    float m_timer = -1.0f;
    bool m_groupShown = false;
};

struct Seen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_ToMarker,
        EPhase_Clock,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_started = false;
    ClockPicture m_first;
    ClockPicture m_second;
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

/// The HUD's tables of the era the run plays in.
const HudEraTable& EraTable()
{
    return HudItemTables::ForEra(s_start != nullptr && s_start->Era() == ETitleEra_Now ? 1 : 0);
}

/// The two digit sprites of a timer part (its last two places).
void TimerIds(int32_t part, int32_t (&out)[kPlaces])
{
    const HudDigitsSpec& spec = EraTable().m_timer[part];
    out[0] = spec.m_digits[HudDigitStrip::kPlaces - 2];
    out[1] = spec.m_digits[HudDigitStrip::kPlaces - 1];
}

/// The last presented frame, with where the timer's digits were drawn on it.
void TakePicture(ClockPicture& shot)
{
    const MissionTimer* const timer = GetService<MissionTimer>(EWorldService_MissionTimer);
    if (timer == nullptr || !TakeHudShot(shot))
        return;
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    int32_t ids[kPlaces];
    TimerIds(0, ids);
    NoteHudDigitCells(overlays->GetOverlaySet(), ids, shot.m_minutes);
    TimerIds(1, ids);
    NoteHudDigitCells(overlays->GetOverlaySet(), ids, shot.m_seconds);
    shot.m_timer = timer->GetValue();
    // The clock's background.
    shot.m_groupShown = overlays->GetOverlaySet().IsGroupVisible(EraTable().m_groups.m_mission1);
}

class Script final : public PhasedPictureScript<Seen>
{
public:
    Script() : PhasedPictureScript(s_seen, kPhaseLimit) { StartFromTitle(*s_start); }

private:
    void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) override
    {
        switch (run.m_phase)
        {
        case Seen::EPhase_Settle:
            if (steps >= kSettleSteps)
                Next(steps, Seen::EPhase_ToMarker);
            break;
        case Seen::EPhase_ToMarker:
            if (m_way.Step(character, in))
            {
                run.m_started = true;
                Next(steps, Seen::EPhase_Clock);
            }
            break;
        case Seen::EPhase_Clock:
            // Standing still on the marker while the clock runs.
            if (!run.m_first.m_taken && in >= kFirstPictureStep)
                TakePicture(run.m_first);
            if (in >= kSecondPictureStep)
            {
                TakePicture(run.m_second);
                Finish(steps);
            }
            break;
        case Seen::EPhase_Done:
            break;
        }
    }

    void Release() override { m_way.Release(); }

    DeliveryStartKeys::Way m_way;
};

struct Reading
{
    int32_t m_minutes = -1;
    int32_t m_seconds = -1;
};

Reading Read(const ClockPicture& shot)
{
    Reading reading;
    reading.m_minutes = HudDigitReading::ReadNumber(shot.m_picture, shot.m_viewport, shot.m_minutes);
    reading.m_seconds = HudDigitReading::ReadNumber(shot.m_picture, shot.m_viewport, shot.m_seconds);
    return reading;
}
} // namespace DeliveryClockPicture

class DeliveryClockTitlePicture : public testing::TestWithParam<ETitleEra>
{
};

TEST_P(DeliveryClockTitlePicture, TheClockReadsOneTwentyNineThenTenSecondsLaterOneNineteen)
{
    namespace P = ::DeliveryClockPicture;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(GetParam());
    RunGlScript<P::Script>(TitleGlScriptRun(P::kFrameLimit));
    const std::string where = P::s_start->WhereItStands();
    P::s_start.reset();

    const P::Seen& run = P::s_seen;
    ASSERT_EQ(run.m_phase, P::Seen::EPhase_Done) << where;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(run.m_started) << "the marker started Delivery";
    ASSERT_TRUE(run.m_first.m_taken && run.m_second.m_taken);
    EXPECT_TRUE(run.m_first.m_groupShown) << "the clock's background";
    EXPECT_NEAR(run.m_first.m_timer, 89.5f, 0.02f);
    EXPECT_NEAR(run.m_second.m_timer, 79.5f, 0.02f);
    const P::Reading first = P::Read(run.m_first);
    const P::Reading second = P::Read(run.m_second);
    EXPECT_EQ(first.m_minutes, 1) << "the minutes read 01";
    EXPECT_EQ(first.m_seconds, 29) << "the seconds read 29";
    EXPECT_EQ(second.m_minutes, 1) << "the minutes read 01";
    EXPECT_EQ(second.m_seconds, 19) << "the seconds read 19";
}

INSTANTIATE_TEST_SUITE_P(Eras, DeliveryClockTitlePicture, testing::Values(ETitleEra_Then, ETitleEra_Now),
                         [](const testing::TestParamInfo<ETitleEra>& era) {
                             return std::string(TitleEraName(era.param));
                         });
