// The game through the real renderer begun as a player begins it: from the title into "Then", and
// through the pause menu's era switch into "Now". Standing, the "Now" HUD's speed cells read 000;
// driven on the up arrow at 50 km/h along the start's road they read the car's speed in miles per
// hour (031 give or take one); the down arrow then brings the car to rest within 5 s, and they read
// 000 again. The digits are read off the picture segment by segment.
#include "core/app/CountdownTimer.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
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
/// The lane the moving car keeps, and how far ahead of the car it aims.
constexpr float kLaneZ = -420.0f;
constexpr float kLaneLookAhead = 25.0f;
/// Steps standing before the standing picture, and steps at speed before the moving one.
constexpr int32_t kStandSteps = 240;
constexpr int32_t kAtSpeedSteps = 120;
/// Below this the car is at rest (0 mph on the read-outs); the down arrow brings it there in 5 s.
constexpr float kRestSpeed = 0.14f;
constexpr int32_t kBrakeLimit = 10 * kStepsPerSecond;

enum EPhase
{
    EPhase_Title,
    EPhase_Stand,
    EPhase_Drive,
    EPhase_Brake,
    EPhase_Done,
};

struct Shot
{
    HudShot m_shot;
    HudDigitCell m_speed[kPlaces];
    float m_carSpeed = -1.0f;
};

struct Seen
{
    EPhase m_phase = EPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_quitPosted = false;
    Shot m_standing;
    Shot m_moving;
    Shot m_braked;
    /// Steps from the down arrow to rest.
    int32_t m_restAfter = -1;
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
                NextScriptPhase(run, steps, EPhase_Brake);
            }
            else if (in > 40 * kStepsPerSecond)
                Finish(steps, run.m_phase);
            break;
        }
        case EPhase_Brake:
            // Down until the car is at rest (let go there, before it would reverse), then a picture.
            if (run.m_restAfter < 0 && speed < kRestSpeed && in > 0)
                run.m_restAfter = in;
            HoldScriptedKey(DemoKeys::kDown, m_down, run.m_restAfter < 0);
            if (run.m_restAfter >= 0 && Take(run.m_braked, speed))
                Finish(steps, -1);
            else if (in > kBrakeLimit)
                Finish(steps, run.m_phase);
            break;
        default:
            break;
        }
    }

private:
    static bool Take(Shot& shot, float speed)
    {
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        if (overlays == nullptr || !TakeHudShot(shot.m_shot))
            return false;
        NoteHudDigitCells(overlays->GetOverlaySet(), kSpeedDigits, shot.m_speed);
        shot.m_carSpeed = speed;
        return true;
    }
    void Finish(int32_t steps, int32_t failedPhase)
    {
        m_keys.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        s_seen.m_failedPhase = failedPhase;
        s_seen.m_phase = EPhase_Done;
        s_seen.m_phaseStart = steps;
        PostQuitOnce(s_seen.m_quitPosted);
    }

    HeldArrowKeys m_keys;
    bool m_down = false;
    int32_t m_atSpeed = 0;
};

int32_t ReadSpeed(const Shot& shot)
{
    return HudDigitReading::ReadNumber(shot.m_shot.m_picture, shot.m_shot.m_viewport, shot.m_speed);
}
} // namespace HudTitlePicture

TEST(HudTitlePicture, AfterTheEraSwitchTheNowSpeedCellsReadNoughtStandingThirtyOneAtFiftyKilometresAnHourNoughtBraked)
{
    namespace P = HudTitlePicture;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(ETitleEra_Now);
    RunGlScript<P::Script>(TitleGlScriptRun("40000"));

    const P::Seen& seen = P::s_seen;
    ASSERT_EQ(seen.m_phase, P::EPhase_Done) << P::s_start->WhereItStands();
    ASSERT_EQ(seen.m_failedPhase, -1) << "the car came up to 50 km/h and to rest again in time";
    ASSERT_TRUE(seen.m_standing.m_shot.m_taken && seen.m_moving.m_shot.m_taken && seen.m_braked.m_shot.m_taken);
    EXPECT_EQ(P::ReadSpeed(seen.m_standing), 0) << "the speed cells of the standing car";
    const int32_t shown = int32_t(seen.m_moving.m_carSpeed * P::kMilesPerHourPerMetrePerSecond);
    EXPECT_NEAR(P::ReadSpeed(seen.m_moving), shown, 1) << "the speed cells at " << seen.m_moving.m_carSpeed << " m/s";
    EXPECT_NEAR(shown, 31, 1);
    EXPECT_LE(seen.m_restAfter, 5 * P::kStepsPerSecond) << "the down arrow brings the car to rest within 5 s";
    EXPECT_EQ(P::ReadSpeed(seen.m_braked), 0)
        << "the speed cells once braked, at " << seen.m_braked.m_carSpeed << " m/s";
    P::s_start.reset();
}
