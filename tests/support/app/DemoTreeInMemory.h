#pragma once

// The content builder's demo tree beside the program in the memory file system, for game runs on
// the null backends over the demo data.
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tools/content/DemoData.h"
#include "tests/support/app/RunForcedStart.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// The program's folder and path in the memory file system: the tree lies beside the program.
inline constexpr const char* kDemoProgramFolder = "/game/";
inline constexpr const char* kDemoProgramPath = "/game/tamsol-pelorand";

/// The demo tree's files as the builder writes them: tree path and bytes.
struct DemoTreeBytes
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_files;
};

/// Writes the demo tree from `sourceDir` with its level list forcing `forcedStart` and reads it
/// back; false with a reason.
inline bool BuildDemoTreeBytes(const std::string& sourceDir, int forcedStart, DemoTreeBytes& out, std::string& error)
{
    TempFolder tree;
    if (!tree.IsMade() || !WriteDemoData(sourceDir, tree.Path(), error, forcedStart))
        return false;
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
        out.m_files.emplace_back(file.m_treePath, std::move(bytes));
    }
    return true;
}

/// The demo tree of `sourceDir` and `forcedStart`, built once a process: the builder's output
/// depends on nothing else, and every game run of a test program starts from the same tree (a run
/// that changes it changes its own copy in memory). Null with a reason when it cannot be built.
inline const DemoTreeBytes* SharedDemoTreeBytes(const std::string& sourceDir, int forcedStart, std::string& error)
{
    static std::map<std::pair<std::string, int>, DemoTreeBytes> built;
    const auto key = std::make_pair(sourceDir, forcedStart);
    const auto found = built.find(key);
    if (found != built.end())
        return &found->second;
    DemoTreeBytes bytes;
    if (!BuildDemoTreeBytes(sourceDir, forcedStart, bytes, error))
        return nullptr;
    return &built.emplace(key, std::move(bytes)).first->second;
}

/// Puts every file of the demo tree from `sourceDir` beside the program in `files`, with its
/// level list forcing `forcedStart` (-1: none, the game boots); false with a reason.
inline bool PutDemoTreeInMemory(MemoryHostFileSystem& files, const std::string& sourceDir, std::string& error,
                                int forcedStart = kRunForcedStart)
{
    const DemoTreeBytes* const tree = SharedDemoTreeBytes(sourceDir, forcedStart, error);
    if (tree == nullptr)
        return false;
    files.SetExecutablePath(kDemoProgramPath);
    for (const auto& [treePath, bytes] : tree->m_files)
    {
        if (!files.AddFile(kDemoProgramFolder + treePath, bytes))
        {
            error = "cannot hold " + treePath;
            return false;
        }
    }
    return true;
}

/// Writes every file of the demo tree from `sourceDir` (built once a process, as above) into
/// `folder`, with its level list forcing `forcedStart`; false with a reason.
inline bool WriteSharedDemoTree(const std::filesystem::path& folder, const std::string& sourceDir, std::string& error,
                                int forcedStart = kRunForcedStart)
{
    const DemoTreeBytes* const tree = SharedDemoTreeBytes(sourceDir, forcedStart, error);
    if (tree == nullptr)
        return false;
    for (const auto& [treePath, bytes] : tree->m_files)
    {
        const std::filesystem::path path = folder / treePath;
        std::error_code made;
        std::filesystem::create_directories(path.parent_path(), made);
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        if (!stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
        {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}
