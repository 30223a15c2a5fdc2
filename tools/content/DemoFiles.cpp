/*
 * Moves the demo tree's data between disk and memory: whole source files in, finished byte vectors
 * out, with source tables walked line by line between. Each step that can fail answers false and
 * puts its reason in error, so callers can pass both straight on. WriteAtGamePath is HostPath
 * followed by WriteBytes, which makes the parent folders first.
 */
#include "tools/content/DemoFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace DemoFiles
{
bool ReadSourceText(const fs::path& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path.string();
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool FailTableLine(const char* table, size_t line, const std::string& what, std::string& error)
{
    error = std::string(table) + " line " + std::to_string(line) + ": " + what;
    return false;
}

bool ParseTableLines(const std::string& text, const char* table, std::string& error, size_t& lineCount,
                     const std::function<std::string(const std::string& key, std::istringstream& words)>& line)
{
    std::istringstream lines(text);
    std::string current;
    lineCount = 0;
    while (std::getline(lines, current))
    {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the source file's own line.
        ++lineCount;
        std::istringstream words(current);
        std::string key;
        // Extraction also skips a '\r' left by the binary read, so an empty CRLF line yields no
        // key.
        if (!(words >> key) || key[0] == '#')
            continue;
        const std::string wrong = line(key, words);
        if (!wrong.empty())
            return FailTableLine(table, lineCount, wrong, error);
    }
    return true;
}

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
    // Checked after close, which flushes: a failed open, write or flush all leave the stream in a
    // failed state.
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
