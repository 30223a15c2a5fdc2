/*
 * Packs the effect sources into one archive in memory and can also store it on disk at the path
 * ResourceRegistry names.
 */
#include "tools/content/DemoEffectData.h"

#include "tools/content/DemoFiles.h"
#include "render/effects/ResourceRegistry.h"
#include "tools/content/EffectArchivePacker.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace DemoEffectData
{
bool BuildArchive(const fs::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    EffectArchivePacker packer;
    return packer.Pack(sourceDir / EffectArchivePacker::kSourceFolder, out, error);
}

bool WriteArchive(const fs::path& sourceDir, const fs::path& outDir, std::string& error)
{
    std::vector<uint8_t> bytes;
    // The pack finishes in memory first, so a failed one never reaches the write.
    if (!BuildArchive(sourceDir, bytes, error))
        return false;
    return DemoFiles::WriteAtGamePath(outDir, ResourceRegistry::kEffectArchivePath, bytes, error);
}
}
