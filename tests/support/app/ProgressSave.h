#pragma once

// A named save part-way through the story, for game runs that start where a player who finished
// the earlier missions would: the save goes into the run's Documents folder and the run is started
// with "-save:<name>", so the level list's forced start loads it.
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullHostProcess.h"
#include "platform/PlatformBackends.h"
#include "tools/content/ProfileFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

/// Where a game run keeps its named saves.
inline const std::string kProgressSaveFolder = "/home/player/Documents/My Games/Tamsol Pelorand/";

/// The host path of the save named `name`.
inline std::string ProgressSavePath(const std::string& name)
{
    return kProgressSaveFolder + name + ".QVRSave";
}

/// Adds the save `name` with `completedMissions` completed, `openMissions` open and `money` to the
/// run's files.
inline void AddProgressSave(MemoryHostFileSystem& files, const std::string& name,
                            const std::vector<int32_t>& completedMissions, int32_t money = 0,
                            const std::vector<int32_t>& openMissions = {})
{
    const std::u16string wideName(name.begin(), name.end());
    const std::vector<uint8_t> file = ProfileFileWriter::SaveFile(
        wideName, ProfileFileWriter::ProgressSavePayload(completedMissions, money, openMissions));
    ASSERT_TRUE(files.AddFile(ProgressSavePath(name), file)) << name;
}

/// Starts the run with the save `name` on its command line.
inline void StartWithSave(PlatformParts& parts, const std::string& name)
{
    const std::u16string argument = u"-save:" + std::u16string(name.begin(), name.end());
    static_cast<NullHostProcess&>(*parts.m_process).SetArguments({u"tamsol", argument});
}
