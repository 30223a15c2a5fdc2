// The game through the real renderer with the player's car standing, and driven on the keys at
// 50 km/h: after 300 frames the HUD's speed cell reads the car's speed in miles per hour, 000 when
// it stands, and the health cell reads 100. The digits are read off the picture as the player reads
// them, segment by segment. With the pause menu opened on Escape the digits and the minimap are gone.
#include "core/app/CountdownTimer.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/PlaySessionScript.h"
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
constexpr float kFiftyKilometresAnHour = 50.0f / 3.6f;   ///< metres per second
constexpr float kMilesPerHourPerMetrePerSecond = 2.237f;
constexpr int32_t kPlaces = 3;
constexpr int32_t kSpeedDigits[kPlaces] = {65, 67, 68};
constexpr int32_t kHealthDigits[kPlaces] = {20, 21, 22};

/// Where a digit sprite was drawn: its rectangle in the HUD view and its texture window.
struct DigitCell
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_uvWidth = 0.0f;
    bool m_found = false;
};

struct HudPictureSeen
{
    float m_wantedSpeed = 0.0f;   ///< metres per second
    bool m_upHeld = false;
    float m_carSpeed = -1.0f;     ///< metres per second, at the last tick
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    DigitCell m_speed[kPlaces];
    DigitCell m_health[kPlaces];
    /// Escape is pressed once play has run this many world steps (0: never); then whether the
    /// pause menu stood open at the last tick, and where the minimap lies.
    int32_t m_pauseAtStep = 0;
    bool m_escapeHeld = false;
    bool m_pauseMenuOpen = false;
    MinimapViewport m_minimap;
};
HudPictureSeen s_hudPicture;

void NoteCells(OverlaySet& set, const int32_t (&ids)[kPlaces], DigitCell (&out)[kPlaces])
{
    for (int32_t i = 0; i < kPlaces; ++i)
    {
        const OverlayItem* const item = set.FindSprite(ids[i]);
        if (item == nullptr)
            continue;
        out[i] = DigitCell{item->m_x, item->m_y, item->m_width, item->m_height, item->m_uv[2] - item->m_uv[0], true};
    }
}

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
        run.m_carSpeed = speed;
        std::copy(overlays->GetViewport(), overlays->GetViewport() + 4, run.m_viewport);
        NoteCells(overlays->GetOverlaySet(), kSpeedDigits, run.m_speed);
        NoteCells(overlays->GetOverlaySet(), kHealthDigits, run.m_health);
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

/// The seven segments of a digit (a top, b upper right, c lower right, d bottom, e lower left,
/// f upper left, g middle), each at the middle of its stroke in a cell of 10 by 16 texels.
constexpr std::array<std::array<float, 2>, 7> kSegmentPoints = {
    {{4.5f, 1.5f}, {7.5f, 4.5f}, {7.5f, 11.0f}, {4.5f, 13.5f}, {1.5f, 11.0f}, {1.5f, 4.5f}, {4.5f, 7.5f}}};
/// Two places no digit ever lights: the middles of its upper and lower halves.
constexpr std::array<std::array<float, 2>, 2> kDarkPoints = {{{4.5f, 4.5f}, {4.5f, 11.0f}}};
constexpr std::array<uint8_t, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
/// A lit stroke differs from both of the cell's dark places by this much (summed over red, green
/// and blue): the digits are drawn opaque, in a colour of their own, over whatever lies behind.
constexpr int32_t kLitContrast = 150;

/// The pixel of the picture where a texel of the cell's digit was drawn, or null off the picture.
const uint8_t* DigitPixelAt(const GamePicture& picture, const HudPictureSeen& run, const DigitCell& cell,
                       const std::array<float, 2>& texel)
{
    const float texelsAcross = cell.m_uvWidth * 128.0f;
    const float x = cell.m_x + (texel[0] + 0.5f) / texelsAcross * cell.m_width;
    const float y = cell.m_y + (texel[1] + 0.5f) / 16.0f * cell.m_height;
    const int32_t column = int32_t((run.m_viewport[0] + x * run.m_viewport[2]) * float(picture.m_width));
    const int32_t row = int32_t((run.m_viewport[1] + y * run.m_viewport[3]) * float(picture.m_height));
    if (column < 0 || row < 0 || column >= int32_t(picture.m_width) || row >= int32_t(picture.m_height))
        return nullptr;
    return picture.At(column, row);
}

int32_t ColourDistance(const uint8_t* a, const uint8_t* b)
{
    return std::abs(int32_t(a[0]) - int32_t(b[0])) + std::abs(int32_t(a[1]) - int32_t(b[1])) +
           std::abs(int32_t(a[2]) - int32_t(b[2]));
}

/// The digit a cell shows, read from its lit strokes; -1 when the strokes make no digit.
int32_t ReadDigit(const GamePicture& picture, const HudPictureSeen& run, const DigitCell& cell)
{
    const uint8_t* dark[kDarkPoints.size()];
    for (size_t i = 0; i < kDarkPoints.size(); ++i)
    {
        dark[i] = DigitPixelAt(picture, run, cell, kDarkPoints[i]);
        if (dark[i] == nullptr)
            return -1;
    }
    uint8_t lit = 0;
    for (size_t s = 0; s < kSegmentPoints.size(); ++s)
    {
        const uint8_t* const stroke = DigitPixelAt(picture, run, cell, kSegmentPoints[s]);
        if (stroke != nullptr && ColourDistance(stroke, dark[0]) > kLitContrast &&
            ColourDistance(stroke, dark[1]) > kLitContrast)
            lit |= uint8_t(1u << s);
    }
    for (int32_t digit = 0; digit < 10; ++digit)
    {
        if (kDigitSegments[size_t(digit)] == lit)
            return digit;
    }
    return -1;
}

/// The number a row of cells reads, or -1 when a cell reads no digit.
int32_t ReadNumber(const GamePicture& picture, const HudPictureSeen& run, const DigitCell (&cells)[kPlaces])
{
    int32_t number = 0;
    for (const DigitCell& cell : cells)
    {
        const int32_t digit = cell.m_found ? ReadDigit(picture, run, cell) : -1;
        if (digit < 0)
            return -1;
        number = number * 10 + digit;
    }
    return number;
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
    DemoPictureRun run;
    run.m_frames = "300";
    run.m_secondsPerFrame = 1.0 / 30.0;
    run.m_register = &RegisterHudPictureRun;
    GamePicture picture;
    RunDemoPicture(run, picture);
    HudPictureReading reading;
    if (picture.m_pixels.empty())
        return reading;
    reading.m_speed = ReadNumber(picture, s_hudPicture, s_hudPicture.m_speed);
    reading.m_health = ReadNumber(picture, s_hudPicture, s_hudPicture.m_health);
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
    const bool whiteArrow = paused.m_minimapCentre[0] > 200 && paused.m_minimapCentre[1] > 200 &&
                            paused.m_minimapCentre[2] > 200;
    EXPECT_FALSE(whiteArrow) << "the minimap's arrow: " << paused.m_minimapDescription;
}
