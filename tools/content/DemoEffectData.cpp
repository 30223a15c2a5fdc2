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
bool WriteArchive(const fs::path& sourceDir, const fs::path& outDir, std::string& error)
{
    EffectArchivePacker packer;
    std::vector<uint8_t> bytes;
    if (!packer.Pack(sourceDir / EffectArchivePacker::kSourceFolder, bytes, error))
        return false;
    return DemoFiles::WriteAtGamePath(outDir, ResourceRegistry::kEffectArchivePath, bytes, error);
}
}
