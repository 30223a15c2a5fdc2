// The demo through OpenGL with a camera looking at the two people the demo stands on the kerb: each
// body stands out from the wall behind it where the camera sees its chest and its legs, the wall
// between them and beside them shows no body, and their blob shadows darken the kerb at their feet.
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "control/camera/modes/MainCamera.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "game/session/DemoKerbPeople.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "render/core/ViewProjection.h"
#include "tests/support/PngTestReader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PictureRunSession.h"
#include "tools/content/DemoData.h"
#include "tools/content/DemoRing.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr double kKerbSecondsPerFrame = 1.0 / 60.0;
/// Frames: the people stand after the first world steps of play.
constexpr const char* kKerbFrames = "90";
/// The chest, below the wall's top edge: this far above the kerb's top the people stand on.
constexpr float kChestHeight = 1.05f;
/// The kerb's top, where the people stand: the ground's kerb and pavement lie at 0, the road 0.15
/// below them.
constexpr float kKerbTop = 0.0f;
/// A character's blob shadow lies this far above its feet.
constexpr float kShadowRaise = 0.1f;

Vector4 KerbPlace(size_t n)
{
    const float* start = DemoRing::kStartPosition;
    return Vector4{start[0] + DemoKerbPeople::kOffsetsX[n], kKerbTop, start[2] + DemoKerbPeople::kOffsetZ, 1.0f};
}

/// A camera south of the people, at head height, looking north at the point between them.
class KerbPeopleCamera final : public Camera
{
public:
    static Matrix44 Frame()
    {
        const Vector4 middle = KerbPlace(0).Lerp(KerbPlace(1), 0.5f);
        Matrix44 frame;
        frame.MakeLookAt({middle.x, 1.6f, middle.z - 9.0f, 1.0f}, {middle.x, 1.0f, middle.z, 1.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreateKerbPeopleCamera()
{
    return new KerbPeopleCamera();
}

void RunKerbDemo(GamePicture& picture)
{
    std::string error;
    const std::filesystem::path folderOfProgram = std::filesystem::canonical("/proc/self/exe").parent_path();
    ASSERT_TRUE(WriteDemoData(TAMSOL_DATA_SRC_DIR, folderOfProgram, error)) << error;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    PlatformBackends platform(FrameClockedParts(MakeChosenParts(choice), kKerbSecondsPerFrame));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    RegisterService(&CreatePinnedGlSession, EService_SessionController);
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/kerb.png";
    EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
    FrameLimitVariable limit(kKerbFrames);
    SetCameraFactory(&CreateKerbPeopleCamera);
    EXPECT_EQ(GameMain(), 0);
    UseMainCamera();
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    bool hasAlpha = true;
    picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture at " << path;
    picture.FindView();
    ASSERT_GT(picture.m_viewHeight, 0u);
}
} // namespace

TEST(KerbPeopleThroughGl, TheTwoPeopleStandOutFromTheWallWhereTheyStand)
{
    GamePicture picture;
    RunKerbDemo(picture);
    ASSERT_FALSE(picture.m_pixels.empty());
    // The wall behind them, a metre and a half east of the first person (the exhaust's smoke of the
    // player's car rises west of the second), at the height looked at.
    const auto wallBrightness = [&picture](float height) {
        Vector4 wall = KerbPlace(0);
        wall.x += 1.5f;
        wall.y += height;
        int32_t x = 0;
        int32_t y = 0;
        return picture.ToPixel(KerbPeopleCamera::Frame(), wall, x, y) ? picture.Brightness(x, y) : -1000;
    };
    int32_t column = 0;
    int32_t row = 0;
    for (size_t n = 0; n < DemoKerbPeople::kCount; ++n)
    {
        for (const float height : {kChestHeight, 0.5f})
        {
            Vector4 body = KerbPlace(n);
            body.y += height;
            // Low down, one leg (they face the road: their left leg is west of their middle).
            if (height < kChestHeight)
                body.x -= 0.1f;
            ASSERT_TRUE(picture.ToPixel(KerbPeopleCamera::Frame(), body, column, row)) << "person " << n;
            const int32_t wall = wallBrightness(height);
            EXPECT_GT(std::abs(picture.Brightness(column, row) - wall), 40)
                << "person " << n << " at " << height << ": " << picture.Describe(column, row) << " against the wall's "
                << wall;
        }
        // The blob shadow at the feet, a little in front of them.
        Vector4 feet = KerbPlace(n);
        feet.y += kShadowRaise;
        feet.z -= 0.2f;
        ASSERT_TRUE(picture.ToPixel(KerbPeopleCamera::Frame(), feet, column, row));
        EXPECT_LT(picture.Brightness(column, row), 60)
            << "shadow of person " << n << ": " << picture.Describe(column, row);
    }
    // Between the two, at chest height, the wall.
    Vector4 between = KerbPlace(0).Lerp(KerbPlace(1), 0.5f);
    between.y += kChestHeight;
    ASSERT_TRUE(picture.ToPixel(KerbPeopleCamera::Frame(), between, column, row));
    EXPECT_LT(std::abs(picture.Brightness(column, row) - wallBrightness(kChestHeight)), 12)
        << picture.Describe(column, row);
}
