// The game through the real renderer, its camera above the start looking where the mood's light
// comes from: the sun by day and the moon by night stand in the middle of the view as round
// pictures over the sky.
#include "effects/world/MoodTimeOfDay.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tools/content/DemoRing.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// Above the level's start, clear of the buildings.
const Vector4 kOpenSkyEye{DemoRing::kStartPosition[0], 6.0f, DemoRing::kStartPosition[2], 1.0f};
/// The way to the light the time of day gives now (towards the sun or the moon).
Vector4 TowardsTheLight()
{
    const auto* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    const Vector4 travel = time != nullptr ? time->GetSunDirection() : Vector4{0.0f, -1.0f, 0.0f, 0.0f};
    return Vector4{-travel.x, -travel.y, -travel.z, 0.0f};
}

/// Looks from above the start towards the light.
class LightFacingCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        Matrix44 frame;
        frame.MakeLookAt(kOpenSkyEye, kOpenSkyEye.Add(TowardsTheLight().Scale3(100.0f)), {0.0f, 1.0f, 0.0f, 0.0f});
        frame.m_rows[3].w = 1.0f;
        return frame;
    }
};

Camera* CreateLightFacingCamera()
{
    return new LightFacingCamera();
}

void RegisterSkyRun()
{
    SetCameraFactory(&CreateLightFacingCamera);
}

/// One second of play at the hour.
void RunSkyPicture(const char* hour, GamePicture& picture)
{
    EnvironmentVariable variable(MoodTimeOfDay::kHourVariable, hour);
    DemoPictureRun run;
    run.m_frames = "60";
    run.m_register = &RegisterSkyRun;
    RunDemoPicture(run, picture);
}

/// The middle of the view: where the camera looks.
void ViewCentre(const GamePicture& picture, int32_t& column, int32_t& row)
{
    column = int32_t(picture.m_width / 2);
    row = int32_t(picture.m_viewTop + picture.m_viewHeight / 2);
}

/// The brightest pixel within a few pixels of a point (the disc's middle need not fall on the
/// exact centre pixel).
int32_t BrightestNear(const GamePicture& picture, int32_t column, int32_t row, int32_t& bestColumn, int32_t& bestRow)
{
    int32_t best = -1;
    for (int32_t y = row - 3; y <= row + 3; ++y)
        for (int32_t x = column - 3; x <= column + 3; ++x)
            if (picture.Brightness(x, y) > best)
            {
                best = picture.Brightness(x, y);
                bestColumn = x;
                bestRow = y;
            }
    return best;
}
} // namespace

TEST(SkyThroughGl, TheSunByDayAndTheMoonByNightStandRoundWhereTheLightComesFrom)
{
    GamePicture noon;
    GamePicture midnight;
    RunSkyPicture("12", noon);
    RunSkyPicture("23", midnight);
    int32_t column = 0;
    int32_t row = 0;
    ViewCentre(noon, column, row);

    // Noon: the sun's white-hot disc, warm rather than blue, in the middle of the blue sky.
    int32_t sunColumn = column;
    int32_t sunRow = row;
    const int32_t sun = BrightestNear(noon, column, row, sunColumn, sunRow);
    const uint8_t* const sunPixel = noon.At(sunColumn, sunRow);
    EXPECT_GE(sun, 3 * 225) << "the sun: " << noon.Describe(sunColumn, sunRow);
    EXPECT_GE(int32_t(sunPixel[0]), int32_t(sunPixel[2])) << "a warm sun: " << noon.Describe(sunColumn, sunRow);
    // A round picture, not a square: 40 pixels aside (outside the disc and most of its glow) the
    // sky shows, blue and far darker.
    const int32_t aside = sunColumn + 40;
    const uint8_t* const skyPixel = noon.At(aside, sunRow);
    EXPECT_LT(noon.Brightness(aside, sunRow), sun - 150) << "beside the sun: " << noon.Describe(aside, sunRow);
    EXPECT_GT(int32_t(skyPixel[2]), int32_t(skyPixel[0]) + 40) << "the sky beside the sun: " << noon.Describe(aside, sunRow);

    // Midnight: the moon, pale and cool, bright over the dark sky.
    int32_t moonColumn = column;
    int32_t moonRow = row;
    const int32_t moon = BrightestNear(midnight, column, row, moonColumn, moonRow);
    const uint8_t* const moonPixel = midnight.At(moonColumn, moonRow);
    EXPECT_GE(moon, 3 * 150) << "the moon: " << midnight.Describe(moonColumn, moonRow);
    EXPECT_GE(int32_t(moonPixel[2]), int32_t(moonPixel[0])) << "a cool moon: " << midnight.Describe(moonColumn, moonRow);
    EXPECT_LT(midnight.Brightness(moonColumn + 40, moonRow), 3 * 40)
        << "the night sky beside the moon: " << midnight.Describe(moonColumn + 40, moonRow);
}
