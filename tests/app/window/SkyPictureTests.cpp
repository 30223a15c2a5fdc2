// The game through the real renderer, its camera above the start looking where the mood's light
// comes from: the sun by day and the moon by night stand in the middle of the view as round
// pictures over the sky; a building between the camera and the sun hides it.
#include "core/registry/ServiceTable.h"
#include "effects/world/DomeSkyRenderer.h"
#include "effects/world/MoodTimeOfDay.h"
#include "render/device/OcclusionQueries.h"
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

/// A point high on the tower beside the start, and how far the camera stands from it towards the
/// sun's opposite side; the camera beside the tower stands this far to the side of that place.
const Vector4 kTowerPoint{40.0f, 30.0f, -480.0f, 1.0f};
constexpr float kTowerDistance = 45.0f;
constexpr float kBesideTower = 60.0f;
/// The morning hour, when the sun stands low enough for the tower to hide it.
constexpr const char* kMorning = "8";

/// Where a camera looking at the light through the tower's point stands, moved `aside` metres
/// to its side.
Vector4 EyeBehindTower(float aside)
{
    const Vector4 light = TowardsTheLight();
    const Vector4 side = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(light);
    const float length = side.Length3();
    const Vector4 across = length > 0.0f ? side.Scale3(aside / length) : Vector4{aside, 0.0f, 0.0f, 0.0f};
    const Vector4 eye = kTowerPoint.Subtract(light.Scale3(kTowerDistance)).Add3(across);
    return Vector4{eye.x, eye.y, eye.z, 1.0f};
}

/// What the sky showed of its flare when the camera last looked: the flare's strength and the
/// sun's visible fraction the renderer measured.
struct FlareSeen
{
    float m_strength = -1.0f;
    float m_visibleFraction = -1.0f;
};

/// Looks towards the light from beyond the tower (s_aside 0: through it).
class TowerShadeCamera final : public Camera
{
public:
    static inline float s_aside = 0.0f;
    static inline FlareSeen s_flare;
    Matrix44 GetMatrix() const override
    {
        if (const auto* sky = dynamic_cast<const DomeSkyRenderer*>(GetServiceInSlot<SkyRenderer>(EService_SkyRenderer)))
            s_flare = {sky->GetLastFlareStrength(), GetPublishedVisibleFraction()};
        const Vector4 eye = EyeBehindTower(s_aside);
        Matrix44 frame;
        frame.MakeLookAt(eye, eye.Add(TowardsTheLight().Scale3(100.0f)), {0.0f, 1.0f, 0.0f, 0.0f});
        frame.m_rows[3].w = 1.0f;
        return frame;
    }
};

Camera* CreateTowerShadeCamera()
{
    return new TowerShadeCamera();
}

/// The tower's camera; the game's view runs the sun's occlusion query.
void RegisterTowerShadeRun()
{
    SetCameraFactory(&CreateTowerShadeCamera);
}

/// One second of play at the hour, the camera made by `registerRun`.
void RunSkyPicture(const char* hour, GamePicture& picture, void (*registerRun)() = &RegisterSkyRun)
{
    EnvironmentVariable variable(MoodTimeOfDay::kHourVariable, hour);
    RunDemoPicture(picture, "60", registerRun);
}

/// What the middle of the view shows: the brightest pixel within a few pixels of it (a disc's
/// middle need not fall on the exact centre pixel) and the pixel 40 to the right of that, outside a
/// disc and most of its glow.
struct MiddleLook
{
    int32_t m_brightness = -1;
    const uint8_t* m_pixel = nullptr;
    std::string m_where;
    int32_t m_asideBrightness = 0;
    const uint8_t* m_aside = nullptr;
    std::string m_asideWhere;
};

MiddleLook LookAtTheMiddle(const GamePicture& picture)
{
    const int32_t column = int32_t(picture.m_width / 2);
    const int32_t row = int32_t(picture.m_viewTop + picture.m_viewHeight / 2);
    MiddleLook look;
    int32_t bestColumn = column;
    int32_t bestRow = row;
    for (int32_t y = row - 3; y <= row + 3; ++y)
        for (int32_t x = column - 3; x <= column + 3; ++x)
            if (picture.Brightness(x, y) > look.m_brightness)
            {
                look.m_brightness = picture.Brightness(x, y);
                bestColumn = x;
                bestRow = y;
            }
    look.m_pixel = picture.At(bestColumn, bestRow);
    look.m_where = picture.Describe(bestColumn, bestRow);
    look.m_asideBrightness = picture.Brightness(bestColumn + 40, bestRow);
    look.m_aside = picture.At(bestColumn + 40, bestRow);
    look.m_asideWhere = picture.Describe(bestColumn + 40, bestRow);
    return look;
}
} // namespace

TEST(SkyThroughGl, TheSunByDayAndTheMoonByNightStandRoundWhereTheLightComesFrom)
{
    GamePicture noon;
    GamePicture midnight;
    RunSkyPicture("12", noon);
    RunSkyPicture("23", midnight);

    // Noon: the sun's white-hot disc, warm rather than blue, round in the middle of the blue sky:
    // beside it the sky shows, blue and far darker.
    const MiddleLook sun = LookAtTheMiddle(noon);
    EXPECT_GE(sun.m_brightness, 3 * 225) << "the sun: " << sun.m_where;
    EXPECT_GE(int32_t(sun.m_pixel[0]), int32_t(sun.m_pixel[2])) << "a warm sun: " << sun.m_where;
    EXPECT_LT(sun.m_asideBrightness, sun.m_brightness - 150) << "beside the sun: " << sun.m_asideWhere;
    EXPECT_GT(int32_t(sun.m_aside[2]), int32_t(sun.m_aside[0]) + 40) << "the sky beside the sun: " << sun.m_asideWhere;

    // Midnight: the moon, pale and cool, bright over the dark sky.
    const MiddleLook moon = LookAtTheMiddle(midnight);
    EXPECT_GE(moon.m_brightness, 3 * 150) << "the moon: " << moon.m_where;
    EXPECT_GE(int32_t(moon.m_pixel[2]), int32_t(moon.m_pixel[0])) << "a cool moon: " << moon.m_where;
    EXPECT_LT(moon.m_asideBrightness, 3 * 40) << "the night sky beside the moon: " << moon.m_asideWhere;
}

TEST(SkyThroughGl, TheTowerHidesTheMorningSunFromACameraBehindIt)
{
    // Beside the tower the low sun shows in the middle of the view, and the renderer counts its
    // pixels, so the sky draws a flare; from behind the tower, on the same line to the sun, the
    // tower's dark face fills the view, no pixel of the sun passes and there is no flare.
    GamePicture beside;
    GamePicture behind;
    TowerShadeCamera::s_aside = kBesideTower;
    TowerShadeCamera::s_flare = {};
    RunSkyPicture(kMorning, beside, &RegisterTowerShadeRun);
    const FlareSeen open = TowerShadeCamera::s_flare;
    TowerShadeCamera::s_aside = 0.0f;
    TowerShadeCamera::s_flare = {};
    RunSkyPicture(kMorning, behind, &RegisterTowerShadeRun);
    const FlareSeen hidden = TowerShadeCamera::s_flare;

    const MiddleLook sun = LookAtTheMiddle(beside);
    EXPECT_GE(sun.m_brightness, 3 * 225) << "the sun beside the tower: " << sun.m_where;
    const MiddleLook shade = LookAtTheMiddle(behind);
    EXPECT_LT(shade.m_brightness, 3 * 160) << "the tower before the sun: " << shade.m_where;
    EXPECT_LT(shade.m_brightness, sun.m_brightness - 200) << "the tower before the sun: " << shade.m_where;

    // The sun's quad covers about 0.2 % of the view; the flare at the view's middle is ten times that.
    EXPECT_GT(open.m_visibleFraction, 0.001f) << "the sun in open sky";
    EXPECT_NEAR(open.m_strength, 10.0f * open.m_visibleFraction, 2.0f * open.m_visibleFraction);
    EXPECT_EQ(hidden.m_visibleFraction, 0.0f) << "the sun behind the tower";
    EXPECT_EQ(hidden.m_strength, 0.0f);
}
