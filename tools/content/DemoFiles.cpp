#include "tools/content/DemoFiles.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace DemoFiles
{
fs::path HostPath(const fs::path& outDir, const std::string& gamePath)
{
    std::string relative = gamePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return outDir / relative;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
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

bool WriteAtGamePath(const fs::path& outDir, const std::string& gamePath, const std::vector<uint8_t>& bytes,
                     std::string& error)
{
    return WriteBytes(HostPath(outDir, gamePath), bytes, error);
}
}
