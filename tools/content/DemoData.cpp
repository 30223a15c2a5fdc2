#include "tools/content/DemoData.h"

#include "tools/content/DemoEffectData.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoOccluderData.h"
#include "tools/content/DemoPhysicsData.h"
#include "tools/content/DemoTextData.h"

#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// The territories a GAME.INI may name; each has its folder under TERRITORY.
constexpr std::array<const char*, 4> kTerritories = {"AMERICAS", "EUROPE", "ASIA", "JAPAN"};

// Files copied as they stand from the sources into the same place in the tree.
constexpr std::array<const char*, 2> kCopiedFiles = {
    "GAME.INI",                          // names the territory
    "TERRITORY/EUROPE/GAMECONFIG.TXT",   // the languages, display aspects and font scale of EUROPE
};

bool CopySource(const fs::path& sourceDir, const char* name, const fs::path& outDir, std::string& error)
{
    std::error_code code;
    fs::copy_file(sourceDir / name, outDir / name, fs::copy_options::overwrite_existing, code);
    if (code)
    {
        error = std::string("cannot copy ") + (sourceDir / name).string() + ": " + code.message();
        return false;
    }
    return true;
}
}

bool WriteDemoData(const fs::path& sourceDir, const fs::path& outDir, std::string& error)
{
    std::error_code code;
    fs::create_directories(outDir, code);
    if (code)
    {
        error = "cannot create " + outDir.string() + ": " + code.message();
        return false;
    }
    for (const char* territory : kTerritories)
    {
        fs::create_directories(outDir / "TERRITORY" / territory, code);
        if (code)
        {
            error = "cannot create territory folder " + std::string(territory) + ": " + code.message();
            return false;
        }
    }
    for (const char* file : kCopiedFiles)
    {
        if (!CopySource(sourceDir, file, outDir, error))
            return false;
    }
    return DemoPhysicsData::WriteArchive(outDir, error) && DemoEffectData::WriteArchive(sourceDir, outDir, error) &&
           DemoModelData::WriteArchive(outDir, error) &&
           DemoOccluderData::WriteArchive(outDir, error) &&
           DemoTextData::Write(outDir, error);
}
