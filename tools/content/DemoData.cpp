#include "tools/content/DemoData.h"

#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// The territories a GAME.INI may name; each has its folder under TERRITORY.
constexpr std::array<const char*, 4> kTerritories = {"AMERICAS", "EUROPE", "ASIA", "JAPAN"};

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
    if (!CopySource(sourceDir, "GAME.INI", outDir, error))
        return false;
    for (const char* territory : kTerritories)
    {
        fs::create_directories(outDir / "TERRITORY" / territory, code);
        if (code)
        {
            error = "cannot create territory folder " + std::string(territory) + ": " + code.message();
            return false;
        }
    }
    return true;
}
