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
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/PictureRunSession.h"
#include "tests/support/app/SettledPlayFrames.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tools/content/DemoData.h"
#include "tools/content/DemoLevelData.h"
#include "tests/support/app/RunForcedStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

struct DemoPictureRun
{
    /// Frames the game draws in play, each `m_secondsPerFrame` long; the run ends once they are
    /// drawn and the loading has settled (see `SettledPlayFrames`).
    const char* m_frames = "60";
    /// True when the run's own script posts "quit": `m_frames` is then only the most it may take.
    bool m_quitsItself = false;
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
    ASSERT_TRUE(WriteSharedDemoTree(folder, TAMSOL_DATA_SRC_DIR, error)) << error;
    if (!run.m_withParticleFile)
    {
        std::string particleFile = DemoLevelData::kParticleEffectsPath;
        std::replace(particleFile.begin(), particleFile.end(), '\\', '/');
        ASSERT_TRUE(std::filesystem::remove(folder / particleFile));
    }
    const GameRunSeeds seeds;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    SettledPlayFrames settled(run.m_frames);
    PlatformBackends platform(FrameClockedParts(MakeChosenParts(choice), run.m_secondsPerFrame, [&settled, &run] {
        if (!run.m_quitsItself)
            settled.OnFrame();
    }));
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
            const std::string limitFrames = run.m_quitsItself ? run.m_frames : settled.GetFrameLimit();
            FrameLimitVariable limit(limitFrames.c_str());
            EXPECT_EQ(GameMain(), 0);
        }
        EXPECT_TRUE(run.m_quitsItself || settled.IsQuitPosted())
            << "the run did not draw its " << settled.GetPlayFrames() << " frames of play with the loading settled";
        UseMainCamera();
        bool hasAlpha = true;
        picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    // The next run finds the whole demo data again.
    if (!run.m_withParticleFile)
    {
        ASSERT_TRUE(WriteSharedDemoTree(folder, TAMSOL_DATA_SRC_DIR, error)) << error;
    }
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture";
    picture.FindView();
    ASSERT_GT(picture.m_viewHeight, 0u);
}

/// Runs the game for `frames` frames of `secondsPerFrame` with what `registerRun` adds, and reads its
/// last frame into `picture`.
inline void RunDemoPicture(GamePicture& picture, const char* frames, void (*registerRun)(),
                           double secondsPerFrame = DemoPictureRun{}.m_secondsPerFrame)
{
    DemoPictureRun run;
    run.m_frames = frames;
    run.m_secondsPerFrame = secondsPerFrame;
    run.m_register = registerRun;
    RunDemoPicture(run, picture);
}
