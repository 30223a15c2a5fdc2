#include "tools/CommandFiles.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error)
{
    std::error_code code;
    if (!fs::is_regular_file(path, code))
    {
        error = code ? code.message() : "not a regular file";
        return false;
    }
    const uintmax_t size = fs::file_size(path, code);
    if (code)
    {
        error = code.message();
        return false;
    }
    if (size > maxBytes)
    {
        error = "larger than 4 GiB";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    bytes.resize(size_t(size));
    if (!file || (size != 0 && !file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))))
    {
        error = "cannot be read";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file && size != 0)
        file.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    file.close();
    return !file.fail();
}
