// The game as a player starts it — the demo data beside the program, SDL, OpenGL, the real files
// and clock — asked for a screenshot after some frames: the picture is the lit, fogged demo scene.
#include "app/demo/DemoScene.h"
#include "app/demo/DemoSceneView.h"
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "core/time/PerfTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/SessionController.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "render/core/ViewProjection.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/PngTestReader.h"
#include "tools/content/DemoData.h"
#include "tools/content/DemoPhysicsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
/// The state that runs the demo in play, made once the device exists; pins the GL driver for the
/// leak check first.
void* CreatePinnedDemoSession()
{
    KeepGlDriverLoaded();
    return static_cast<GameState*>(new SessionController());
}

/// The program's folder: the game reads its data beside its executable.
std::filesystem::path ProgramFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

/// Distinct colours a clear, a flat fill or a two-tone picture cannot reach.
constexpr size_t kMinimumColours = 64;
/// Frames of the short run, and of the long one, by whose end the dropped stack has long settled
/// (each crate falls a few centimetres; even one game tick a frame is five seconds of game time).
constexpr const char* kShortRunFrames = "60";
constexpr const char* kSettledRunFrames = "600";

/// Where the middle crate of the settled stack stands: its centre, resting on the lowest crate.
constexpr float kMiddleCrateHeight = 3.0f * DemoPhysicsData::kCrateHalfExtent;   // metres
/// A height well clear of the stack's top (six half extents), metres: only what lies behind shows there.
constexpr float kAboveStackHeight = 5.0f;
/// Half the side of the square of pixels checked round a projected point; a crate spans tens of
/// pixels at any usual window size, so a few pixels of settling or rounding stay inside it.
constexpr int32_t kSampleRadius = 1;   // pixels
/// Largest share of blue in the crate's brown (red over green over blue). Its wood keeps blue near a
/// fifth of its brightness however it is lit (a quarter at most in full shade); the sunlit grey paving
/// carries 0.3 or more, the blue-grey fog more again, and the clear black sky is no colour at all.
constexpr float kMaximumCrateBlueShare = 0.27f;

/// The screenshot of one run of the game, top row first, RGBA.
struct DemoPicture
{
    std::vector<uint8_t> m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

/// Runs the game as a player starts it, with the demo data beside the program, for `frames` frames
/// and reads the screenshot it leaves; fails the test when the run or the picture goes wrong.
void RunDemo(const char* frames, DemoPicture& picture)
{
    std::string error;
    ASSERT_TRUE(WriteDemoData(TAMSOL_DATA_SRC_DIR, ProgramFolder(), error)) << error;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    PlatformBackends platform(MakeChosenParts(choice));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    RegisterService(&CreatePinnedDemoSession, EService_SessionController);
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/demo.png";
    EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
    FrameLimitVariable limit(frames);

    EXPECT_EQ(GameMain(), 0);

    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    bool hasAlpha = true;
    picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture at " << path;
    ASSERT_EQ(picture.m_pixels.size(), size_t(picture.m_width) * picture.m_height * 4u);
}

/// The pixel (column, row) where the demo's camera shows world point `point` in a picture of the
/// given size, through the same projection the demo's view builds (its aspect is the picture's).
bool ProjectToPixel(const Vector4& point, uint32_t width, uint32_t height, int32_t& column, int32_t& row)
{
    const float fieldOfView = DemoSceneView::kFieldOfView;
    const Matrix44 worldToScreen = Matrix44::Multiply(
        ViewProjection::RigidInverse(DemoSceneView::CameraFrame()),
        ViewProjection::ViewProjectionMatrix(fieldOfView, float(width) / float(height),
                                             ViewProjection::NearPlane(fieldOfView)));
    const Vector4 clip = worldToScreen.TransformPoint({point.x, point.y, point.z, 1.0f});
    if (clip.w <= 0.0f)
        return false;   // behind the camera
    column = int32_t(std::floor((clip.x / clip.w + 1.0f) * 0.5f * float(width)));
    row = int32_t(std::floor((1.0f - clip.y / clip.w) * 0.5f * float(height)));
    return column >= kSampleRadius && row >= kSampleRadius && column + kSampleRadius < int32_t(width) &&
           row + kSampleRadius < int32_t(height);
}

/// True when the pixel has the crate's brown: red over green over blue, blue a small share.
bool IsCrateBrown(const uint8_t* rgba)
{
    const float sum = float(rgba[0]) + float(rgba[1]) + float(rgba[2]);
    return rgba[0] > rgba[1] && rgba[1] > rgba[2] && sum > 0.0f && float(rgba[2]) / sum < kMaximumCrateBlueShare;
}

/// The pixel at (column, row), RGBA.
const uint8_t* PixelAt(const DemoPicture& picture, int32_t column, int32_t row)
{
    return &picture.m_pixels[(size_t(row) * picture.m_width + size_t(column)) * 4u];
}

/// How many pixels of the square round (column, row) have the crate's brown.
int32_t CountCrateBrown(const DemoPicture& picture, int32_t column, int32_t row)
{
    int32_t brown = 0;
    for (int32_t y = row - kSampleRadius; y <= row + kSampleRadius; ++y)
        for (int32_t x = column - kSampleRadius; x <= column + kSampleRadius; ++x)
            brown += IsCrateBrown(PixelAt(picture, x, y)) ? 1 : 0;
    return brown;
}

/// "(column, row) of W x H is R, G, B", for failure messages.
std::string DescribePixel(const DemoPicture& picture, int32_t column, int32_t row)
{
    const uint8_t* const rgba = PixelAt(picture, column, row);
    return "(" + std::to_string(column) + ", " + std::to_string(row) + ") of " + std::to_string(picture.m_width) +
           " x " + std::to_string(picture.m_height) + " is " + std::to_string(rgba[0]) + ", " +
           std::to_string(rgba[1]) + ", " + std::to_string(rgba[2]);
}
} // namespace

TEST(DemoThroughGl, TheScreenshotShowsTheLitFoggedDemoScene)
{
    DemoPicture picture;
    RunDemo(kShortRunFrames, picture);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    std::set<uint32_t> colours;
    size_t cleared = 0;
    const std::vector<uint8_t>& pixels = picture.m_pixels;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
        cleared += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 ? 1 : 0;
    }
    EXPECT_GE(colours.size(), kMinimumColours);
    EXPECT_LT(cleared, pixels.size() / 4 / 2) << "most of the picture is the clear colour";
}

TEST(DemoThroughGl, AfterSixHundredFramesTheDroppedStackRestsWhereTheCameraShowsIt)
{
    DemoPicture picture;
    RunDemo(kSettledRunFrames, picture);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const int32_t samples = (2 * kSampleRadius + 1) * (2 * kSampleRadius + 1);

    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(ProjectToPixel({DemoScene::kStackX, kMiddleCrateHeight, DemoScene::kStackZ, 1.0f}, picture.m_width,
                               picture.m_height, column, row))
        << "the stack is out of a " << picture.m_width << " x " << picture.m_height << " picture";
    EXPECT_EQ(CountCrateBrown(picture, column, row), samples)
        << "no resting middle crate where the camera shows it: " << DescribePixel(picture, column, row);

    ASSERT_TRUE(ProjectToPixel({DemoScene::kStackX, kAboveStackHeight, DemoScene::kStackZ, 1.0f}, picture.m_width,
                               picture.m_height, column, row));
    EXPECT_EQ(CountCrateBrown(picture, column, row), 0)
        << "crate brown well above the stack: " << DescribePixel(picture, column, row);
}
