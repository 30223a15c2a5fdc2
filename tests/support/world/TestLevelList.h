#pragma once

// The run's level list read from a level file held in memory, for tests of the game flow and the
// level's services: level 0 of the era "Now", level 1 and any further ones of "Then".
#include "core/files/MemoryConfigFiles.h"
#include "world/levels/LevelData.h"

#include <string>

/// The text of a level file of `levels` levels, level `forced` (none for -1) started at once.
inline std::string TestLevelFileText(int levels, int forced)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
    {
        text += "LEVEL \"" + std::string(i == 0 ? "Now" : i == 1 ? "Then" : "Extra") + "\", \"Cities\\Test\\city.lay\"\n";
        text += std::string("  Era \"") + (i == 0 ? "Now" : "Then") + "\"\n";
        text += "  LifeSpoolFile \"MISSIONS\\" + std::string(i == 0 ? "NOW" : i == 1 ? "THEN" : "EXTRA") + "\"\n";
        if (i == forced)
            text += "  ENABLE ForceStart\n";
        text += "END\n";
    }
    return text;
}

/// Empties the run's level list, then reads it from `text` as the level file.
inline bool LoadTestLevelText(const std::string& text)
{
    LevelData::Get().Reset();
    MemoryConfigFiles files;
    files.Add(LevelData::kLevelFilePath, text);
    ConfigFileSlots* const previous = InstallConfigFileSlots(&files);
    const bool loaded = LevelData::Get().Load();
    InstallConfigFileSlots(previous);
    return loaded;
}

/// Empties the run's level list, then reads a level file of `levels` levels with `forced` started
/// at once (-1 for none).
inline bool LoadTestLevels(int levels = 2, int forced = 0)
{
    return LoadTestLevelText(TestLevelFileText(levels, forced));
}
