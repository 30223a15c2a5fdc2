// The demo through OpenGL with the player driving off on the up arrow under the game's own chase
// camera: the nitro's flames burn behind the moving car's two exhausts, in the flame's colour at
// the car model's flame points, and nothing of that colour above them.
#include "control/camera/modes/MainCamera.h"
#include "control/player/HumanPlayer.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/ColourShares.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double kNitroPictureSecondsPerFrame = 1.0 / 60.0;
/// Frames: the car settles, the up arrow holds for half a second from the fourth, and the picture is
/// taken as the car rolls on half a second later, slowly enough that the camera's view noted a step
/// before the last frame shows the flames where that frame drew them.
constexpr const char* kNitroPictureFrames = "300";
constexpr int32_t kNitroPictureDriveStep = 480;
constexpr int32_t kNitroPictureDriveSteps = 60;
constexpr uint32_t kNitroPictureTrafficSeed = 4242;
/// The flame box (the city's table): its height; its colour.
constexpr float kFlameHeight = 0.14f;
constexpr uint32_t kFlameArgb = 0xFF40A0FFu;
constexpr float kFlameShareTolerance = 0.06f;

struct NitroPictureSeen
{
    bool m_upHeld = false;
    float m_speed = 0.0f;
    int32_t m_points = -1;
    Vector4 m_flames[2] = {};
    Matrix44 m_car = Matrix44::Identity();
    Matrix44 m_view = Matrix44::Identity();
    float m_fieldOfView = 0.0f;
};
NitroPictureSeen s_nitroPicture;

VehicleBody* NitroPictureCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    return character != nullptr ? character->GetCurrentVehicle() : nullptr;
}

/// Taps the up arrow and notes, each step, the camera's view and the flames' places with the car's.
class NitroPictureScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = NitroPictureCar();
        const MainCamera* const camera = GetMainCamera();
        if (session == nullptr || car == nullptr || camera == nullptr)
            return;
        NitroPictureSeen& seen = s_nitroPicture;
        const int32_t steps = session->GetWorldSteps();
        HoldScriptedKey(DemoKeys::kUp, seen.m_upHeld,
                        steps >= kNitroPictureDriveStep && steps < kNitroPictureDriveStep + kNitroPictureDriveSteps);
        Vector4 velocity;
        car->GetVelocity(velocity);
        seen.m_speed = velocity.Length3();
        car->GetMatrix(seen.m_car);
        const NitroCameraEffect& nitro = camera->GetNitro();
        seen.m_points = nitro.GetPointCount();
        for (int32_t i = 0; i < 2 && i < nitro.GetPointCount(); ++i)
            seen.m_flames[i] = nitro.GetPoint(i).m_current;
        seen.m_view = camera->GetLastView().m_matrix;
        seen.m_fieldOfView = camera->GetLastView().m_fieldOfView;
    }
};

void RegisterNitroPictureRun()
{
    RegisterService(&CreateOnHeap<NitroPictureScript, CountdownTimer>, EService_CountdownTimer);
}

/// The share of a 3 by 3 grid of pixels about where the camera shows `point`, `up` above it, in the
/// flame's colour.
float FlameColourShare(const GamePicture& picture, const Vector4& point, float up, std::string& where)
{
    const ColourShares want = ColourShares::OfArgb(kFlameArgb);
    int32_t column = 0;
    int32_t row = 0;
    // The game's camera draws at its own aspect, between the picture's black bars.
    if (!picture.ToPixel(s_nitroPicture.m_view, Vector4{point.x, point.y + up, point.z, 1.0f}, column, row,
                         s_nitroPicture.m_fieldOfView, CameraViewResult::kAspectRatio))
        return 0.0f;
    where = picture.Describe(column, row);
    int32_t inColour = 0;
    int32_t seen = 0;
    for (int32_t dc = -1; dc <= 1; ++dc)
        for (int32_t dr = -1; dr <= 1; ++dr)
        {
            const int32_t c = column + dc;
            const int32_t r = row + dr;
            if (c < 0 || r < int32_t(picture.m_viewTop) || c >= int32_t(picture.m_width) ||
                r >= int32_t(picture.m_viewTop + picture.m_viewHeight))
                continue;
            ++seen;
            if (ColourShares::OfPixel(picture.At(c, r)).FurthestFrom(want) < kFlameShareTolerance)
                ++inColour;
        }
    return seen != 0 ? float(inColour) / float(seen) : 0.0f;
}
} // namespace

TEST(NitroFlamePicture, TheFlamesBurnBehindTheMovingCarsExhaustsInTheirColour)
{
    s_nitroPicture = NitroPictureSeen{};
    GamePicture picture;
    DemoPictureRun run;
    run.m_frames = kNitroPictureFrames;
    run.m_secondsPerFrame = kNitroPictureSecondsPerFrame;
    run.m_register = &RegisterNitroPictureRun;
    {
        const FixedTrafficSeed seed(kNitroPictureTrafficSeed);
        RunDemoPicture(run, picture);
    }
    ASSERT_FALSE(picture.m_pixels.empty());
    const NitroPictureSeen& seen = s_nitroPicture;
    ASSERT_GT(seen.m_speed, 0.5f) << "the up arrow drove the car off";
    ASSERT_EQ(seen.m_points, 2) << "a flame at each exhaust of the moving car";
    for (int32_t i = 0; i < 2; ++i)
    {
        // Behind the car's rear, one each side of its middle, about the exhausts' height.
        const Vector4 offset = seen.m_flames[i].Subtract(seen.m_car.m_rows[3]);
        EXPECT_LT(offset.Dot3(seen.m_car.m_rows[2]), -2.0f) << i;
        EXPECT_NEAR(std::fabs(offset.Dot3(seen.m_car.m_rows[0])), 0.45f, 0.15f) << i;
        std::string where;
        const Vector4 middle{seen.m_flames[i].x, seen.m_flames[i].y + 0.5f * kFlameHeight, seen.m_flames[i].z, 1.0f};
        EXPECT_GT(FlameColourShare(picture, middle, 0.0f, where), 0.6f)
            << "flame " << i << " at " << where << ", its colour " << std::hex << kFlameArgb;
        EXPECT_LT(FlameColourShare(picture, middle, 0.6f, where), 0.2f) << "above flame " << i << " at " << where;
    }
}
