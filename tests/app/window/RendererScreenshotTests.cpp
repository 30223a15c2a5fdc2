// The game run through SDL and OpenGL with the real renderer, asked for a screenshot when it ends.
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/RendererRunFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "tests/support/PngTestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// Largest difference per channel accepted from the software rasteriser, of 255.
constexpr int kChannelTolerance = 2;
} // namespace

TEST(RendererThroughGl, TheScreenshotShowsTheRenderersClearColour)
{
    PlatformBackends platform(MakeChosenParts(GlWindowChoice()));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/frame.png";
    EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
    // A bound on the run (frames spin freely), should the renderer never draw here.
    FrameLimitVariable frames("10000000");
    RegisterTwoViewRoot();
    TwoViewRoot::s_onEnter = &KeepGlDriverLoaded;

    EXPECT_EQ(GameMain(), 0);

    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    ASSERT_TRUE(TwoViewRoot::s_seen.m_entered) << "the renderer made its device";
    EXPECT_GE(TwoViewRoot::s_seen.m_frames, TwoViewRoot::kFramesBeforeQuit);
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = true;
    const std::vector<uint8_t> pixels = ReadPngForTest(path, width, height, hasAlpha);
    ASSERT_FALSE(pixels.empty()) << "no picture at " << path;
    EXPECT_EQ(width, TwoViewRoot::s_seen.m_viewport.m_width);
    EXPECT_EQ(height, TwoViewRoot::s_seen.m_viewport.m_height);
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            wrong += pixels[i + c] > kChannelTolerance ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "channels that differ from the clear colour (black); the back buffer was painted "
                            "magenta before the first frame";
}
