// The game as a player starts it, at night, with a camera that stands in front of the player's car
// and above it: the car drawn node by node with its headlamps lit, its four wheels sticking out
// beside the body, its windscreen's glass, and the parked row along the street; and the same with
// shots at the windscreen until it shatters, which turns its glass pale and leaves a crack mark.
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "control/camera/modes/MainCamera.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "game/session/SessionController.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/RealMissionSystem.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/SettledPlayFrames.h"
#include "tests/support/PngTestReader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/PictureRunSession.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tools/content/DemoData.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "effects/world/MoodTimeOfDay.h"
#include "tests/support/app/RunForcedStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace
{
/// Where the camera stands from the car and the point it looks at, in the car's frame (it faces +z).
constexpr Vector4 kCarCameraOffset{0.0f, 8.0f, 6.0f, 0.0f};
constexpr Vector4 kCarLookOffset{0.0f, 0.4f, 0.0f, 0.0f};
constexpr const char* kCarRunFrames = "90";

/// The player's car's matrix as the last drawn frame's camera saw it.
Matrix44 s_carPictureMatrix = Matrix44::Identity();
bool s_carPictureSeen = false;

Matrix44 CarPictureCameraFrame(const Matrix44& car)
{
    // The offsets are in the car's frame, whichever way the car faces.
    const Vector4 eye = car.TransformPoint({kCarCameraOffset.x, kCarCameraOffset.y, kCarCameraOffset.z, 1.0f});
    const Vector4 look = car.TransformPoint({kCarLookOffset.x, kCarLookOffset.y, kCarLookOffset.z, 1.0f});
    Matrix44 frame;
    frame.MakeLookAt(eye, look, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

/// A camera in front of and above the player's car, following it.
class CarPictureCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        if (ReadPlayerCarMatrix(s_carPictureMatrix))
            s_carPictureSeen = true;
        return CarPictureCameraFrame(s_carPictureMatrix);
    }
};

Camera* CreateCarPictureCamera()
{
    return new CarPictureCamera();
}

/// The windscreen's glass in the car's frame, and its node id.
constexpr Vector4 kCarWindscreenPoint{0.0f, 0.97f, 0.66f, 1.0f};
constexpr int32_t kCarWindscreenNode = 14;
/// World steps after the car is out before the first shot, and the most shots fired.
constexpr int32_t kCarShotDelaySteps = 30;
constexpr int32_t kCarMostShots = 5;
/// Across the windscreen, clear of the crack the shots leave at its middle.
constexpr float kCarGlassBesideCrack[] = {-0.5f, 0.5f};

/// Whether the run's missions shoot the car's windscreen, and what they saw.
bool s_carShootsWindscreen = false;
int32_t s_carShotsFired = 0;
bool s_carWindscreenShattered = false;

/// The missions of the picture run: where the weapon code will fire its shots in the world step,
/// they shoot the player's car's windscreen from straight ahead once a step until it shatters.
class CarPictureMissions final : public RealMissionSystem
{
public:
    void Update() override
    {
        RealMissionSystem::Update();
        VehicleSystem* const vehicles = VehicleSystem::Get();
        if (!s_carShootsWindscreen || vehicles == nullptr || vehicles->GetVehicleCount() == 0)
            return;
        auto* const car = dynamic_cast<StandardVehicle*>(vehicles->GetRecord(0).m_body);
        if (car == nullptr || ++m_stepsOut < kCarShotDelaySteps || s_carWindscreenShattered ||
            s_carShotsFired >= kCarMostShots)
            return;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        car->ApplyWeaponHit(matrix.TransformPoint(kCarWindscreenPoint),
                            matrix.TransformDirection(Vector4{0.0f, 0.0f, -1.0f, 0.0f}), 10.0f, 0, 0, 0);
        ++s_carShotsFired;
        const VehiclePartRecord* const windscreen = car->FindPart(car->FindPartOfNode(kCarWindscreenNode));
        s_carWindscreenShattered = windscreen != nullptr && windscreen->m_glassLevel >= 2;
    }

private:
    int32_t m_stepsOut = 0;
};

using CarPicture = GamePicture;

/// The pixel where the camera shows a point given in the car's frame.
bool CarPointToPixel(const Vector4& local, const CarPicture& picture, int32_t& column, int32_t& row)
{
    const Vector4 point = s_carPictureMatrix.TransformPoint({local.x, local.y, local.z, 1.0f});
    return picture.ToPixel(CarPictureCameraFrame(s_carPictureMatrix), point, column, row);
}

/// The night demo; with `shoot` the windscreen is shot until it shatters.
void RunNightDemo(CarPicture& picture, bool shoot = false)
{
    s_carShootsWindscreen = shoot;
    s_carShotsFired = 0;
    s_carWindscreenShattered = false;
    std::string error;
    ASSERT_TRUE(WriteSharedDemoTree(std::filesystem::canonical("/proc/self/exe").parent_path(), TAMSOL_DATA_SRC_DIR, error))
        << error;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    // A fixed step and a window that stays in the foreground: another program's window on the
    // same X server cannot pause the run.
    SettledPlayFrames settled(kCarRunFrames);
    PlatformBackends platform(
        FrameClockedParts(MakeChosenParts(choice), 1.0 / 60.0, [&settled] { settled.OnFrame(); }));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    RegisterService(&CreatePinnedGlSession, EService_SessionController);
    RegisterService(&CreateOnHeap<CarPictureMissions, MissionSystem>, EWorldService_MissionSystem);
    SetCameraFactory(&CreateCarPictureCamera);
    s_carPictureSeen = false;
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/car.png";
    EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
    EnvironmentVariable night(MoodTimeOfDay::kHourVariable, "23");
    FrameLimitVariable limit(settled.GetFrameLimit().c_str());

    const GameRunSeeds seeds;
    EXPECT_EQ(GameMain(), 0);
    EXPECT_TRUE(settled.IsQuitPosted()) << "the run did not draw its frames of play with the loading settled";

    // The game's own camera again for the tests that follow in this program.
    UseMainCamera();
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    bool hasAlpha = true;
    picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture at " << path;
    picture.FindView();
    ASSERT_GT(picture.m_viewHeight, 0u);
    ASSERT_TRUE(s_carPictureSeen) << "the player's car was never out";
}
} // namespace

TEST(CarThroughGl, AtNightTheCarShowsLitHeadlampsDarkWheelsAndItsWindscreenWhichShotsShatter)
{
    CarPicture picture;
    RunNightDemo(picture);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    int32_t column = 0;
    int32_t row = 0;

    // Each headlamp is brighter than the front of the body just below it.
    for (const float x : {-0.6f, 0.6f})
    {
        ASSERT_TRUE(CarPointToPixel({x, 0.45f, 2.25f, 1.0f}, picture, column, row));
        const int32_t lamp = picture.Brightness(column, row);
        const std::string lampSeen = picture.Describe(column, row);
        ASSERT_TRUE(CarPointToPixel({x, 0.22f, 2.25f, 1.0f}, picture, column, row));
        EXPECT_GT(lamp, picture.Brightness(column, row) + 120)
            << lampSeen << " against " << picture.Describe(column, row);
    }
    // The four wheels, on their tops where they stick out beside the body: dark.
    for (const float x : {-1.05f, 1.05f})
    {
        for (const float z : {1.4f, -1.4f})
        {
            ASSERT_TRUE(CarPointToPixel({x, 0.34f, z, 1.0f}, picture, column, row));
            EXPECT_LT(picture.Brightness(column, row), 120) << x << ", " << z << ": " << picture.Describe(column, row);
        }
    }
    // The windscreen's clear glass, through which the red cabin shows in the night's light: red
    // over blue.
    ASSERT_TRUE(CarPointToPixel(kCarWindscreenPoint, picture, column, row));
    const uint8_t* const glass = picture.At(column, row);
    EXPECT_GT(int32_t(glass[0]), int32_t(glass[2]) + 5) << picture.Describe(column, row);

    // The same night with shots at the windscreen until it shatters: beside the crack the glass
    // turns paler and hides the red cabin, bluer than red, and where the shots struck the crack
    // mark lies on it, brighter still.
    std::vector<int32_t> wholeBlueOverRed;
    std::vector<int32_t> wholeBrightness;
    for (const float x : kCarGlassBesideCrack)
    {
        ASSERT_TRUE(CarPointToPixel({x, kCarWindscreenPoint.y, kCarWindscreenPoint.z, 1.0f}, picture, column, row));
        wholeBlueOverRed.push_back(int32_t(picture.At(column, row)[2]) - int32_t(picture.At(column, row)[0]));
        wholeBrightness.push_back(picture.Brightness(column, row));
    }
    CarPicture shot;
    RunNightDemo(shot, true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(s_carWindscreenShattered) << "after " << s_carShotsFired << " shots";
    int32_t shatteredBrightness = 0;
    for (size_t i = 0; i < std::size(kCarGlassBesideCrack); ++i)
    {
        ASSERT_TRUE(CarPointToPixel({kCarGlassBesideCrack[i], kCarWindscreenPoint.y, kCarWindscreenPoint.z, 1.0f}, shot,
                                    column, row));
        const uint8_t* const shattered = shot.At(column, row);
        EXPECT_GT(int32_t(shattered[2]) - int32_t(shattered[0]), wholeBlueOverRed[i] + 15)
            << shot.Describe(column, row);
        EXPECT_GT(int32_t(shattered[2]), int32_t(shattered[0])) << shot.Describe(column, row);
        EXPECT_GT(shot.Brightness(column, row), wholeBrightness[i] + 20) << shot.Describe(column, row);
        shatteredBrightness = std::max(shatteredBrightness, shot.Brightness(column, row));
    }
    ASSERT_TRUE(CarPointToPixel(kCarWindscreenPoint, shot, column, row));
    EXPECT_GT(shot.Brightness(column, row), shatteredBrightness + 120) << shot.Describe(column, row);
}
