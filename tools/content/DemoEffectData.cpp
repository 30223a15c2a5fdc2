#include "tools/content/DemoEffectData.h"

#include "render/ResourceRegistry.h"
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
    // The game path's folders become host folders under outDir, named as written.
    std::string relative = ResourceRegistry::kEffectArchivePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path path = outDir / relative;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (code)
    {
        error = "cannot create " + path.parent_path().string() + ": " + code.message();
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file)
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}
}
