#pragma once

// A scripted picture run begun as a player begins one: the demo's own films, decoded by FFmpeg so
// that Space skips them, and a level list that forces no level, so that the game boots to the
// title (see TitleStart.h for the keys from there).
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "tests/support/app/PictureRunScript.h"
#include "tools/content/DemoLevelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// The run's settings at 120 frames a second with at most `frameLimit` frames.
inline GlScriptRun TitleGlScriptRun(const char* frameLimit)
{
    GlScriptRun run;
    run.m_secondsPerFrame = 1.0 / 120.0;
    run.m_frameLimit = frameLimit;
    run.m_changeParts = [](PlatformParts& parts) { parts.m_video = std::make_unique<FfmpegVideoSystem>(); };
    run.m_changeTree = [](MemoryHostFileSystem& files) {
        const std::string text = DemoLevelData::LevelListText();
        ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                  std::vector<uint8_t>(text.begin(), text.end())));
    };
    return run;
}
