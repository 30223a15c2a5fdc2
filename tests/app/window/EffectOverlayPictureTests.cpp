// The demo through OpenGL at 23 o'clock: the street lights of the start's street pool light on the
// road beneath them, brighter than the road midway between two lamps; and the lit lamp of the
// crossing's signal shows in the colour of the signal's state, red above, green below, amber between.
#include "control/camera/modes/MainCamera.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "world/RoadNetworkAccess.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tools/content/DemoRing.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* kOverlayFrames = "60";
constexpr double kOverlaySecondsPerFrame = 1.0 / 30.0;
/// Street lights stand at x -24 and 24 on the start's street (z -417), pools beneath them: the road
/// 3 m in front of a lamp's post, and as far in front of the point midway between two lamps.
constexpr Vector4 kUnderLamp{24.0f, 0.22f, -420.0f, 1.0f};
constexpr Vector4 kBetweenLamps{0.0f, 0.22f, -420.0f, 1.0f};
/// The crossing's signal facing east, its middle (amber) lamp here.
constexpr Vector4 kSignal{-110.0f, 4.5f, -414.0f, 1.0f};

Matrix44 StreetFrame()
{
    Matrix44 frame;
    frame.MakeLookAt({12.0f, 14.0f, -434.0f, 1.0f}, {12.0f, 0.0f, -418.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    return frame;
}

Matrix44 SignalFrame()
{
    Matrix44 frame;
    frame.MakeLookAt({-102.0f, 4.5f, -414.0f, 1.0f}, kSignal, {0.0f, 1.0f, 0.0f, 0.0f});
    return frame;
}

class FixedFrameCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override { return s_frame; }
    static Matrix44 s_frame;
};
Matrix44 FixedFrameCamera::s_frame = Matrix44::Identity();

Camera* CreateFixedFrameCamera()
{
    return new FixedFrameCamera();
}

/// The state of the crossing's signal (controller 0, word 0) at the last world step.
uint32_t s_lastSignalState = 99;

class SignalStateWatch final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (const auto* roads = GetService<RoadQueryService>(EWorldService_RoadNetworkQuery))
            s_lastSignalState = roads->GetSignalState(0);
    }
};

void RegisterOverlayRun()
{
    SetCameraFactory(&CreateFixedFrameCamera);
    RegisterService(&CreateOnHeap<SignalStateWatch, CountdownTimer>, EService_CountdownTimer);
}

void RunAtNight(const Matrix44& frame, GamePicture& picture)
{
    FixedFrameCamera::s_frame = frame;
    EnvironmentVariable hour("TAMSOL_HOUR", "23");
    RunDemoPicture(picture, kOverlayFrames, &RegisterOverlayRun, kOverlaySecondsPerFrame);
}
} // namespace

TEST(EffectOverlaysThroughGl, AtNightTheRoadUnderALampIsBrighterThanMidwayBetweenLamps)
{
    GamePicture picture;
    RunAtNight(StreetFrame(), picture);
    ASSERT_FALSE(picture.m_pixels.empty());
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(picture.ToPixel(StreetFrame(), kUnderLamp, column, row));
    const int32_t under = picture.Brightness(column, row);
    const std::string underText = picture.Describe(column, row);
    ASSERT_TRUE(picture.ToPixel(StreetFrame(), kBetweenLamps, column, row));
    const int32_t between = picture.Brightness(column, row);
    EXPECT_GT(under, between + 30) << "under the lamp " << underText << ", midway " << picture.Describe(column, row);
}

TEST(EffectOverlaysThroughGl, TheSignalsLitLampShowsTheColourOfItsState)
{
    GamePicture picture;
    s_lastSignalState = 99;
    RunAtNight(SignalFrame(), picture);
    ASSERT_FALSE(picture.m_pixels.empty());
    ASSERT_LE(s_lastSignalState, 2u) << "the road network answered for the crossing's signal";
    const float lift = s_lastSignalState == 0 ? 0.35f : s_lastSignalState == 1 ? -0.35f : 0.0f;
    const Vector4 lamp{kSignal.x, kSignal.y + lift, kSignal.z, 1.0f};
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(picture.ToPixel(SignalFrame(), lamp, column, row));
    const uint8_t* const rgba = picture.At(column, row);
    const int32_t red = rgba[0];
    const int32_t green = rgba[1];
    const int32_t blue = rgba[2];
    const std::string seen = "state " + std::to_string(s_lastSignalState) + ": " + picture.Describe(column, row);
    if (s_lastSignalState == 0)
    {
        EXPECT_GT(red, 2 * green) << seen;
        EXPECT_GT(red, 2 * blue) << seen;
    }
    else if (s_lastSignalState == 1)
    {
        EXPECT_GT(green, red + 40) << seen;
    }
    else
    {
        EXPECT_GT(red, blue + 60) << seen;
        EXPECT_GT(green, blue + 30) << seen;
    }
}

namespace
{
/// The parked row's nearest car: on the inner kerb 21 m west of the start and 8 m north of it,
/// facing west along the street.
Vector4 ParkedRowCar()
{
    const float* start = DemoRing::kStartPosition;
    return {start[0] - ParkedRow::kDistances[0], 0.15f, start[2] + ParkedRow::kOffsetZ, 1.0f};
}

/// Straight down onto the ground south of the car, the street side of its body.
Matrix44 ParkedCarFrame()
{
    const Vector4 car = ParkedRowCar();
    Matrix44 frame;
    frame.MakeLookAt({car.x, 9.0f, car.z - 1.5f, 1.0f}, {car.x, 0.0f, car.z - 1.5f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    return frame;
}
} // namespace

TEST(EffectOverlaysThroughGl, ByDayAParkedCarsShadowIsDarkerThanTheRoadBesideIt)
{
    GamePicture picture;
    FixedFrameCamera::s_frame = ParkedCarFrame();
    {
        EnvironmentVariable hour("TAMSOL_HOUR", "12");
        RunDemoPicture(picture, kOverlayFrames, &RegisterOverlayRun, kOverlaySecondsPerFrame);
    }
    ASSERT_FALSE(picture.m_pixels.empty());
    // From the middle of the car southwards over the kerb: past the blue of the body the shadow's
    // soft edge lies on the kerb, which further out is bare.
    const Vector4 car = ParkedRowCar();
    const auto kerbAt = [&](float dz, int32_t& brightness, bool& blue, std::string& seen) {
        int32_t column = 0;
        int32_t row = 0;
        if (!picture.ToPixel(ParkedCarFrame(), {car.x, car.y, car.z - dz, 1.0f}, column, row))
            return false;
        const uint8_t* const rgba = picture.At(column, row);
        blue = int32_t(rgba[2]) > int32_t(rgba[0]) + 40;
        brightness = picture.Brightness(column, row);
        seen = picture.Describe(column, row);
        return true;
    };
    int32_t edge = -1;
    int32_t bare = -1;
    std::string edgeSeen;
    std::string bareSeen;
    bool blue = true;
    float dz = 0.0f;
    for (; dz < 2.0f && blue; dz += 0.05f)
        ASSERT_TRUE(kerbAt(dz, edge, blue, edgeSeen));
    ASSERT_FALSE(blue) << "the kerb south of the car is not in view";
    ASSERT_TRUE(kerbAt(dz + 0.7f, bare, blue, bareSeen));
    ASSERT_FALSE(blue);
    EXPECT_LT(10 * edge, 9 * bare) << "beside the body " << edgeSeen << ", the bare kerb " << bareSeen;
}
