// The game through the real renderer begun as a player begins it: from the title into "Then", and
// through the pause menu's era switch into "Now". Standing, the "Now" HUD's speed cells read 000;
// driven on the up arrow at 50 km/h along the start's road they read the car's speed in miles per
// hour (031 give or take one). In "Then" the label over the speed tape's pointer reads 0 standing
// and 30 at 50 km/h. Braked to a stop after the drive, both read 0 again, the odometer of either era reads whole
// digits: the distance driven, truncated; and the first frame shown after the era's level loaded
// read full health, 100. The digits are read off the picture segment by segment.
#include "core/app/timing/CountdownTimer.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/HudTapeReading.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudProfile.h"
#include "world/levels/LevelData.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace HudTitlePicture
{
constexpr int32_t kStepsPerSecond = 120;
constexpr float kFiftyKilometresAnHour = 50.0f / 3.6f;
constexpr float kMilesPerHourPerMetrePerSecond = 2.237f;
constexpr int32_t kPlaces = 3;
constexpr int32_t kSpeedDigits[kPlaces] = {65, 67, 68};
/// The "Then" speed tape and the pointer under its middle.
constexpr int32_t kTapeSprite = 13;
constexpr int32_t kTapePointer = 241;
/// The odometer's five digits in each era, and what it counts: miles-per-hour seconds of the
/// profile's metres, shown in its multiplier's units.
constexpr int32_t kOdometerPlaces = 5;
constexpr int32_t kOdometerDigits[2][kOdometerPlaces] = {{112, 113, 114, 115, 116}, {78, 79, 80, 81, 82}};
constexpr double kOdometerPerMetre = 2.237 * 0.006213712;
/// The health read-out's hundreds, tens and units in each era.
constexpr int32_t kHealthDigits[2][kPlaces] = {{129, 130, 131}, {20, 21, 22}};
/// The lane the moving car keeps, and how far ahead of the car it aims.
constexpr float kLaneZ = -420.0f;
constexpr float kLaneLookAhead = 25.0f;
/// Steps standing before the standing picture, steps at speed before the moving one, and steps
/// stopped before the stopped one.
constexpr int32_t kStandSteps = 240;
constexpr int32_t kAtSpeedSteps = 120;
constexpr int32_t kStoppedSteps = 120;
/// Below this the car counts as stopped; the brake is let go below the second speed.
constexpr float kStoppedSpeed = 0.05f;
constexpr float kBrakeOffSpeed = 1.0f;

enum EPhase
{
    EPhase_Title,
    EPhase_Stand,
    EPhase_Drive,
    EPhase_Stop,
    EPhase_Done,
};

struct Shot
{
    HudShot m_shot;
    HudDigitCell m_speed[kPlaces];
    HudTapePlace m_tape;
    HudDigitCell m_odometer[kOdometerPlaces];
    HudDigitCell m_health[kPlaces];
    float m_carSpeed = -1.0f;
    float m_metres = -1.0f;
};

struct Seen
{
    EPhase m_phase = EPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_quitPosted = false;
    Shot m_standing;
    Shot m_moving;
    Shot m_stopped;
    /// The frame shown when the HUD of the era's level had first updated, and the health cells.
    Shot m_first;
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

class Script final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Seen& run = s_seen;
        s_start->Update();
        LookAtTheFirstFrame(run.m_first);
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayersCar();
        if (!s_start->InPlay() || session == nullptr || car == nullptr || run.m_phase == EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        Vector4 velocity;
        car->GetVelocity(velocity);
        const float speed = velocity.Length3();
        switch (run.m_phase)
        {
        case EPhase_Title:
            NextScriptPhase(run, steps, EPhase_Stand);
            break;
        case EPhase_Stand:
            if (in >= kStandSteps && Take(run.m_standing, speed))
                NextScriptPhase(run, steps, EPhase_Drive);
            break;
        case EPhase_Drive:
        {
            Matrix44 matrix;
            car->GetMatrix(matrix);
            SteerOnKeysTowards(*car, matrix.m_rows[3].x - kLaneLookAhead, kLaneZ, m_keys.m_left, m_keys.m_right);
            HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, speed < kFiftyKilometresAnHour - 0.3f);
            m_atSpeed = std::fabs(speed - kFiftyKilometresAnHour) < 0.5f ? m_atSpeed + 1 : 0;
            if (m_atSpeed >= kAtSpeedSteps && Take(run.m_moving, speed))
            {
                m_keys.Release();
                NextScriptPhase(run, steps, EPhase_Stop);
            }
            else if (in > 40 * kStepsPerSecond)
                Finish(steps, run.m_phase);
            break;
        }
        case EPhase_Stop:
            HoldScriptedKey(DemoKeys::kDown, m_brake, speed > kBrakeOffSpeed && !m_braked);
            m_braked = m_braked || speed <= kBrakeOffSpeed;
            m_stopped = speed < kStoppedSpeed ? m_stopped + 1 : 0;
            if (m_stopped >= kStoppedSteps && Take(run.m_stopped, speed))
                Finish(steps, -1);
            else if (in > 30 * kStepsPerSecond)
                Finish(steps, run.m_phase);
            break;
        default:
            break;
        }
    }

private:
    /// Once the era's level is loaded and its HUD has updated for the first time, the frame that
    /// was shown then, with the health digits' cells.
    static void LookAtTheFirstFrame(Shot& shot)
    {
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        HudItemSet* const hud = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
        const SessionController* const session = PlaySession();
        if (shot.m_shot.m_taken || hud == nullptr || hud->GetUpdateCount() == 0 || session == nullptr ||
            session->GetWorldSteps() == 0 || LevelData::Get().GetCurrentIndex() != TitleEraLevel(s_start->Era()) ||
            !TakeHudShot(shot.m_shot))
            return;
        NoteHudDigitCells(overlays->GetOverlaySet(), kHealthDigits[s_start->Era() == ETitleEra_Now ? 1 : 0],
                          shot.m_health);
    }
    static bool Take(Shot& shot, float speed)
    {
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        if (overlays == nullptr || !TakeHudShot(shot.m_shot))
            return false;
        OverlaySet& set = overlays->GetOverlaySet();
        NoteHudDigitCells(set, kSpeedDigits, shot.m_speed);
        shot.m_tape = NoteHudTape(set, kTapeSprite, kTapePointer);
        NoteHudDigitCells(set, kOdometerDigits[s_start->Era() == ETitleEra_Now ? 1 : 0], shot.m_odometer);
        shot.m_carSpeed = speed;
        if (const HudProfile* profile = HudProfile::Get())
            shot.m_metres = profile->GetDistanceValue();
        return true;
    }
    void Finish(int32_t steps, int32_t failedPhase)
    {
        m_keys.Release();
        HoldScriptedKey(DemoKeys::kDown, m_brake, false);
        s_seen.m_failedPhase = failedPhase;
        s_seen.m_phase = EPhase_Done;
        s_seen.m_phaseStart = steps;
        PostQuitOnce(s_seen.m_quitPosted);
    }

    HeldArrowKeys m_keys;
    bool m_brake = false;
    bool m_braked = false;
    int32_t m_atSpeed = 0;
    int32_t m_stopped = 0;
};

int32_t ReadSpeed(const Shot& shot)
{
    return HudDigitReading::ReadNumber(shot.m_shot.m_picture, shot.m_shot.m_viewport, shot.m_speed);
}

int32_t ReadTape(const Shot& shot)
{
    return HudTapeReading::ReadUnderPointer(shot.m_shot.m_picture, shot.m_shot.m_viewport, shot.m_tape);
}

/// Runs the game from the title into `era`: standing, at 50 km/h, and stopped after the drive.
const Seen& RunInEra(ETitleEra era)
{
    s_seen = Seen{};
    s_start = std::make_unique<TitleStart>(era);
    RunGlScript<Script>(TitleGlScriptRun("40000"));
    return s_seen;
}

/// The stopped car's odometer reads whole digits: the distance driven in its units, truncated.
void ExpectOdometerWholeAtRest(const Shot& stopped)
{
    const int32_t read =
        HudDigitReading::ReadNumber(stopped.m_shot.m_picture, stopped.m_shot.m_viewport, stopped.m_odometer);
    EXPECT_EQ(read, int32_t(double(stopped.m_metres) * kOdometerPerMetre))
        << "the odometer at rest after " << stopped.m_metres << " m, the car at " << stopped.m_carSpeed
        << " m/s (-1: a cell reads no whole digit)";
    EXPECT_GT(stopped.m_metres, 0.0f) << "the drive counted";
}

/// The run reached its end in time, with every picture taken.
::testing::AssertionResult RanWhole(const Seen& seen)
{
    if (seen.m_phase != EPhase_Done)
        return ::testing::AssertionFailure() << s_start->WhereItStands();
    if (seen.m_failedPhase != -1)
        return ::testing::AssertionFailure() << "phase " << seen.m_failedPhase << ": the car came up to 50 km/h "
                                             << "and stopped in time";
    if (!seen.m_standing.m_shot.m_taken || !seen.m_moving.m_shot.m_taken || !seen.m_stopped.m_shot.m_taken)
        return ::testing::AssertionFailure() << "a picture was not taken";
    return ::testing::AssertionSuccess();
}

/// The first frame of the era's level reads the player's full health.
void ExpectFullHealthOnTheFirstFrame(const Shot& first)
{
    ASSERT_TRUE(first.m_shot.m_taken) << "the first frame of play";
    EXPECT_EQ(HudDigitReading::ReadNumber(first.m_shot.m_picture, first.m_shot.m_viewport, first.m_health), 100)
        << "health on the first frame after the load";
}
} // namespace HudTitlePicture

TEST(HudTitlePicture, AfterTheEraSwitchTheNowSpeedCellsReadNoughtStandingAndThirtyOneAtFiftyKilometresAnHour)
{
    namespace P = HudTitlePicture;
    const P::Seen& seen = P::RunInEra(ETitleEra_Now);
    ASSERT_TRUE(P::RanWhole(seen));
    EXPECT_EQ(P::ReadSpeed(seen.m_standing), 0) << "the speed cells of the standing car";
    const int32_t shown = int32_t(seen.m_moving.m_carSpeed * P::kMilesPerHourPerMetrePerSecond);
    EXPECT_NEAR(P::ReadSpeed(seen.m_moving), shown, 1) << "the speed cells at " << seen.m_moving.m_carSpeed << " m/s";
    EXPECT_NEAR(shown, 31, 1);
    EXPECT_EQ(P::ReadSpeed(seen.m_stopped), 0) << "the speed cells once braked to rest";
    P::ExpectOdometerWholeAtRest(seen.m_stopped);
    P::ExpectFullHealthOnTheFirstFrame(seen.m_first);
    P::s_start.reset();
}

TEST(HudTitlePicture, InThenTheLabelOverTheTapesPointerReadsNoughtStandingAndThirtyAtFiftyKilometresAnHour)
{
    namespace P = HudTitlePicture;
    const P::Seen& seen = P::RunInEra(ETitleEra_Then);
    ASSERT_TRUE(P::RanWhole(seen));
    EXPECT_EQ(P::ReadTape(seen.m_standing), 0) << "the label over the pointer, standing";
    EXPECT_EQ(P::ReadTape(seen.m_moving), 30) << "the label over the pointer at " << seen.m_moving.m_carSpeed << " m/s";
    EXPECT_EQ(P::ReadTape(seen.m_stopped), 0) << "the label over the pointer once braked to rest";
    P::ExpectOdometerWholeAtRest(seen.m_stopped);
    P::ExpectFullHealthOnTheFirstFrame(seen.m_first);
    P::s_start.reset();
}
