// The game as a player starts it — the demo data beside the program, SDL, OpenGL, the real files
// and clock — asked for a screenshot after some frames: the picture is the lit, fogged demo scene.
#include "app/DemoRootState.h"
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "core/PerfTimer.h"
#include "core/RootGameState.h"
#include "core/ServiceRegistry.h"
#include "platform/PlatformBackends.h"
#include "tests/app/GameMainFixture.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/gl/GlDriverPin.h"
#include "tests/platform/gl/PngTestReader.h"
#include "tools/content/DemoData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
/// The demo's root, made once the device exists; pins the GL driver for the leak check first.
void* CreatePinnedDemoRoot()
{
    KeepGlDriverLoaded();
    return static_cast<GameState*>(new DemoRootState());
}

/// The program's folder: the game reads its data beside its executable.
std::filesystem::path ProgramFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

/// Distinct colours a clear, a flat fill or a two-tone picture cannot reach.
constexpr size_t kMinimumColours = 64;
} // namespace

TEST(DemoThroughGl, TheScreenshotShowsTheLitFoggedDemoScene)
{
    std::string error;
    ASSERT_TRUE(WriteDemoData(TAMSOL_DATA_SRC_DIR, ProgramFolder(), error)) << error;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    PlatformBackends platform(choice);
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    RegisterService(&CreatePinnedDemoRoot, kRootGameStateService);
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/demo.png";
    EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
    FrameLimitVariable frames("60");

    EXPECT_EQ(GameMain(), 0);

    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = true;
    const std::vector<uint8_t> pixels = ReadPngForTest(path, width, height, hasAlpha);
    ASSERT_FALSE(pixels.empty()) << "no picture at " << path;
    std::set<uint32_t> colours;
    size_t cleared = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
        cleared += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 ? 1 : 0;
    }
    EXPECT_GE(colours.size(), kMinimumColours);
    EXPECT_LT(cleared, pixels.size() / 4 / 2) << "most of the picture is the clear colour";
}
