// The game run over the demo tree on SDL and OpenGL, the other backends null: F gets the player out
// of the red car and W, A, S, D walk it onto Delivery's marker, which starts Delivery and its clock.
// Half a second in, with 89.5 s left, the clock's digits read 01 29 off the picture; ten seconds
// later, with 79.5 s left, they read 01 19: the seconds' cells changed as the player reads them. The
// digits are read stroke by stroke where the HUD drew its timer's digit sprites.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudItemTables.h"
#include "ui/hud/OverlayManager.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace DeliveryClockPicture
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "3000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kSettleSteps = 120;
constexpr int32_t kPhaseLimit = 20 * kStepsPerSecond;
constexpr int32_t kTap = 8;
constexpr int32_t kDelivery = DemoMissionData::kDeliveryId;
constexpr int32_t kStatusRunning = MissionProgressTreeService::EStatus_InProgress;
/// Delivery's start (its marker).
constexpr float kStartX = 4.0f;
constexpr float kStartZ = -420.0f;
/// The demo plays in the "Now" era; the timer's minutes and seconds parts, two places each.
constexpr int32_t kEra = 1;
constexpr int32_t kPlaces = 2;
/// The clock's background group in the "Now" era.
constexpr int32_t kClockGroup = 9;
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
        EPhase_GetOut,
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

/// The two digit sprites of a timer part (its last two places).
void TimerIds(int32_t part, int32_t (&out)[kPlaces])
{
    const HudDigitsSpec& spec = HudItemTables::ForEra(kEra).m_timer[part];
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
    shot.m_groupShown = overlays->GetOverlaySet().IsGroupVisible(kClockGroup);
}

class Script final : public PhasedPictureScript<Seen>
{
public:
    Script() : PhasedPictureScript(s_seen, kPhaseLimit) {}

private:
    void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) override
    {
        const Vector4 at = character.GetPositionValue();
        const MissionProgressTree* const tree = MissionProgressTree::Get();
        const bool running = tree != nullptr && tree->GetMissionStatus(kDelivery) == kStatusRunning;
        switch (run.m_phase)
        {
        case Seen::EPhase_Settle:
            SettleInto(steps, kSettleSteps, Seen::EPhase_GetOut);
            break;
        case Seen::EPhase_GetOut:
            if (GetOutOnKeys(character, in, kTap, m_f))
                Next(steps, Seen::EPhase_ToMarker);
            break;
        case Seen::EPhase_ToMarker:
            WalkTowardOnKeys(m_walk, at, Vector4{kStartX, at.y, kStartZ, 1.0f},
                             !running && std::hypot(at.x - kStartX, at.z - kStartZ) > 0.5f);
            if (running)
            {
                WalkTowardOnKeys(m_walk, at, at, false);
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

    void Release() override
    {
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
    }

    WalkKeys m_walk;
    bool m_f = false;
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

TEST(DeliveryClockPicture, TheClockReadsOneTwentyNineThenTenSecondsLaterOneNineteen)
{
    namespace P = DeliveryClockPicture;
    P::s_seen = P::Seen{};
    RunGlScript<P::Script>(P::kSecondsPerFrame, P::kFrameLimit);

    const P::Seen& run = P::s_seen;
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
