#pragma once

// One run of the game through the real renderer on the demo data written beside the test program,
// its last frame read back as a picture: what the particle picture tests share.
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "control/camera/modes/MainCamera.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "tests/support/PngTestReader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PictureRunSession.h"
#include "tools/content/DemoData.h"
#include "tools/content/DemoLevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

struct DemoPictureRun
{
    /// Frames the game runs, each `m_secondsPerFrame` long.
    const char* m_frames = "60";
    double m_secondsPerFrame = 1.0 / 60.0;
    /// False: the level's particle effect file is left out of the data for this run.
    bool m_withParticleFile = true;
    /// Registers what the run adds (a camera factory, a script), inside the run's registry.
    void (*m_register)() = nullptr;
};

/// Runs the game as `run` says and reads its last frame into `picture` (with its view found).
inline void RunDemoPicture(const DemoPictureRun& run, GamePicture& picture)
{
    std::string error;
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    ASSERT_TRUE(WriteDemoData(TAMSOL_DATA_SRC_DIR, folder, error)) << error;
    if (!run.m_withParticleFile)
    {
        std::string particleFile = DemoLevelData::kParticleEffectsPath;
        std::replace(particleFile.begin(), particleFile.end(), '\\', '/');
        ASSERT_TRUE(std::filesystem::remove(folder / particleFile));
    }
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    PlatformBackends platform(FrameClockedParts(MakeChosenParts(choice), run.m_secondsPerFrame));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    {
        ServiceRegistryScope registry;
        RegisterService(&CreatePinnedGlSession, EService_SessionController);
        if (run.m_register != nullptr)
            run.m_register();
        TempFolder pictures;
        ASSERT_TRUE(pictures.IsMade());
        const std::string path = pictures.Path() + "/picture.png";
        {
            EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
            FrameLimitVariable limit(run.m_frames);
            EXPECT_EQ(GameMain(), 0);
        }
        UseMainCamera();
        bool hasAlpha = true;
        picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    // The next run finds the whole demo data again.
    if (!run.m_withParticleFile)
    {
        ASSERT_TRUE(WriteDemoData(TAMSOL_DATA_SRC_DIR, folder, error)) << error;
    }
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture";
    picture.FindView();
    ASSERT_GT(picture.m_viewHeight, 0u);
}
