// The game through the real renderer with the player's car standing, and driven on the keys at
// 50 km/h: after 300 frames the HUD's speed cell reads the car's speed in miles per hour, 000 when
// it stands, and the health cell reads 100. The digits are read off the picture as the player reads
// them, segment by segment. With the pause menu opened on Escape the digits and the minimap are gone.
// The moving car keeps to the lane 4 m north of the centre line, wide of the collectable lying on it
// 60 m west of the start: however long the loading keeps the run going, its flash and message never
// cover the cells.
#include "core/app/timing/CountdownTimer.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "game/session/SessionController.h"
#include "ui/hud/HudScreen.h"
#include "tests/support/app/PlayerCar.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
constexpr float kFiftyKilometresAnHour = 50.0f / 3.6f; ///< metres per second
constexpr float kMilesPerHourPerMetrePerSecond = 2.237f;
constexpr int32_t kPlaces = 3;
constexpr int32_t kSpeedDigits[kPlaces] = {65, 67, 68};
constexpr int32_t kHealthDigits[kPlaces] = {20, 21, 22};
/// The lane the moving car steers into, and how far ahead of the car it aims.
constexpr float kLaneZ = -420.0f;
constexpr float kLaneLookAhead = 25.0f;

struct HudPictureSeen
{
    float m_wantedSpeed = 0.0f; ///< metres per second
    bool m_upHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    float m_carSpeed = -1.0f; ///< metres per second, at the last tick
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    HudDigitCell m_speed[kPlaces];
    HudDigitCell m_health[kPlaces];
    /// Escape is pressed once play has run this many world steps (0: never); then whether the
    /// pause menu stood open at the last tick, and where the minimap lies.
    int32_t m_pauseAtStep = 0;
    bool m_escapeHeld = false;
    bool m_pauseMenuOpen = false;
    MinimapViewport m_minimap;
};
HudPictureSeen s_hudPicture;

/// Every tick of play: the up arrow holds the car near the wanted speed; the digit cells and the
/// car's speed at the HUD's player updates are noted.
class HudPictureScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        HudPictureSeen& run = s_hudPicture;
        VehicleBody* const car = PlayersCar();
        OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        if (PlaySession() == nullptr || car == nullptr || overlays == nullptr)
            return;
        Vector4 velocity;
        car->GetVelocity(velocity);
        const float speed = velocity.Length3();
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, speed < run.m_wantedSpeed - 0.3f);
        if (run.m_wantedSpeed > 0.0f)
        {
            Matrix44 matrix;
            car->GetMatrix(matrix);
            SteerOnKeysTowards(*car, matrix.m_rows[3].x - kLaneLookAhead, kLaneZ, run.m_leftHeld, run.m_rightHeld);
        }
        run.m_carSpeed = speed;
        std::copy(overlays->GetViewport(), overlays->GetViewport() + 4, run.m_viewport);
        NoteHudDigitCells(overlays->GetOverlaySet(), kSpeedDigits, run.m_speed);
        NoteHudDigitCells(overlays->GetOverlaySet(), kHealthDigits, run.m_health);
        if (const HudScreen* const screen = overlays->GetHudScreen())
            run.m_minimap = screen->GetMapViewport();
        if (run.m_pauseAtStep > 0)
        {
            SessionController* const session = PlaySession();
            const int32_t steps = session->GetWorldSteps();
            HoldScriptedKey(SessionController::kEscapeKey, run.m_escapeHeld,
                            steps >= run.m_pauseAtStep && steps < run.m_pauseAtStep + 6);
            run.m_pauseMenuOpen = session->GetPauseMenu().IsOpen();
        }
    }
};

void RegisterHudPictureRun()
{
    RegisterService(&CreateOnHeap<HudPictureScript, CountdownTimer>, EService_CountdownTimer);
}

struct HudPictureReading
{
    int32_t m_speed = -1;
    int32_t m_health = -1;
    float m_carSpeed = -1.0f;
    /// The minimap's centre, where its white arrow points up (red, green, blue).
    std::array<int32_t, 3> m_minimapCentre = {0, 0, 0};
    std::string m_minimapDescription;
};

HudPictureReading RunHudPicture(float wantedSpeed, int32_t pauseAtStep = 0)
{
    s_hudPicture = HudPictureSeen{};
    s_hudPicture.m_wantedSpeed = wantedSpeed;
    s_hudPicture.m_pauseAtStep = pauseAtStep;
    GamePicture picture;
    RunDemoPicture(picture, "300", &RegisterHudPictureRun, 1.0 / 30.0);
    HudPictureReading reading;
    if (picture.m_pixels.empty())
        return reading;
    reading.m_speed = HudDigitReading::ReadNumber(picture, s_hudPicture.m_viewport, s_hudPicture.m_speed);
    reading.m_health = HudDigitReading::ReadNumber(picture, s_hudPicture.m_viewport, s_hudPicture.m_health);
    reading.m_carSpeed = s_hudPicture.m_carSpeed;
    const MinimapViewport& minimap = s_hudPicture.m_minimap;
    const auto column = int32_t((minimap.m_left + 0.5f * minimap.m_width) * float(picture.m_width));
    const auto row = int32_t((minimap.m_top + 0.5f * minimap.m_height) * float(picture.m_height));
    const uint8_t* const centre = picture.At(column, row);
    reading.m_minimapCentre = {centre[0], centre[1], centre[2]};
    reading.m_minimapDescription = picture.Describe(column, row);
    return reading;
}
} // namespace

TEST(HudPicture, TheSpeedCellReadsTheCarsSpeedStandingAndAtFiftyKilometresAnHourAndHealthReadsAHundred)
{
    const HudPictureReading standing = RunHudPicture(0.0f);
    EXPECT_EQ(standing.m_speed, 0) << "the speed cell of the standing car";
    EXPECT_EQ(standing.m_health, 100) << "the health cell";

    const HudPictureReading driving = RunHudPicture(kFiftyKilometresAnHour);
    ASSERT_GT(driving.m_carSpeed, kFiftyKilometresAnHour - 1.5f) << "the car came up to speed";
    const int32_t shown = int32_t(driving.m_carSpeed * kMilesPerHourPerMetrePerSecond);
    EXPECT_NEAR(driving.m_speed, shown, 1) << "the speed cell at " << driving.m_carSpeed << " m/s";
    EXPECT_NE(driving.m_speed, standing.m_speed);
    EXPECT_EQ(driving.m_health, 100);
}

TEST(HudPicture, WithThePauseMenuOpenTheDigitsAndTheMinimapAreGone)
{
    const HudPictureReading paused = RunHudPicture(kFiftyKilometresAnHour, 300);
    ASSERT_TRUE(s_hudPicture.m_pauseMenuOpen) << "Escape opened the pause menu";
    EXPECT_EQ(paused.m_speed, -1) << "no digit in the speed cell";
    EXPECT_EQ(paused.m_health, -1) << "no digit in the health cell";
    const bool whiteArrow =
        paused.m_minimapCentre[0] > 200 && paused.m_minimapCentre[1] > 200 && paused.m_minimapCentre[2] > 200;
    EXPECT_FALSE(whiteArrow) << "the minimap's arrow: " << paused.m_minimapDescription;
}
