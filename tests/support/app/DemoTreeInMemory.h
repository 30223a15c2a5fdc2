#pragma once

// The content builder's demo tree beside the program in the memory file system, for game runs on
// the null backends over the demo data.
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tools/content/DemoData.h"
#include "tests/support/app/RunForcedStart.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

/// The program's folder and path in the memory file system: the tree lies beside the program.
inline constexpr const char* kDemoProgramFolder = "/game/";
inline constexpr const char* kDemoProgramPath = "/game/tamsol-pelorand";

/// Writes the demo tree from `sourceDir` and puts every file of it beside the program in `files`,
/// with its level list forcing `forcedStart` (-1: none, the game boots); false with a reason.
inline bool PutDemoTreeInMemory(MemoryHostFileSystem& files, const std::string& sourceDir, std::string& error,
                                int forcedStart = kRunForcedStart)
{
    TempFolder tree;
    if (!tree.IsMade() || !WriteDemoData(sourceDir, tree.Path(), error, forcedStart))
        return false;
    files.SetExecutablePath(kDemoProgramPath);
    for (const DemoFile& file : DemoDataFiles())
    {
        // Read in one piece: a character at a time is slow in the instrumented builds.
        std::ifstream stream(std::filesystem::path(tree.Path()) / file.m_treePath, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> bytes(stream ? size_t(stream.tellg()) : 0u);
        if (!stream.seekg(0).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        {
            error = "cannot read " + file.m_treePath;
            return false;
        }
        if (!files.AddFile(kDemoProgramFolder + file.m_treePath, std::move(bytes)))
        {
            error = "cannot hold " + file.m_treePath;
            return false;
        }
    }
    return true;
}
