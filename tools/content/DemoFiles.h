#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

/// Writing the demo tree's files: game paths ("Cities\Demo\city.lay") become host paths under
/// the output folder, their folders named as written.
namespace DemoFiles
{
/// The host path of a game path under outDir.
std::filesystem::path HostPath(const std::filesystem::path& outDir, const std::string& gamePath);
/// Writes the bytes to the path, making its folders; false with a message naming what failed.
[[nodiscard]] bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);
/// Reads a source file's text whole; false with a message naming the file.
[[nodiscard]] bool ReadSourceText(const std::filesystem::path& path, std::string& text, std::string& error);
/// Reads the source table at `path` under sourceDir and hands its text to `parse` (text, table, error).
template <typename Table, typename Parse>
[[nodiscard]] bool ReadSourceTable(const std::filesystem::path& sourceDir, const char* path, Table& table,
                                   std::string& error, Parse parse)
{
    std::string text;
    if (!ReadSourceText(sourceDir / path, text, error))
        return false;
    return parse(text, table, error);
}
/// Goes through a source table's lines, skipping blank ones and comments ('#'): `line(key, words)`
/// answers an empty text, or what is wrong, which stops the walk with the error "TABLE line N: what".
/// `lineCount` gets the number of the last line read.
[[nodiscard]] bool ParseTableLines(const std::string& text, const char* table, std::string& error, size_t& lineCount,
                                   const std::function<std::string(const std::string& key, std::istringstream& words)>& line);
/// The error "TABLE line N: what"; false.
bool FailTableLine(const char* table, size_t line, const std::string& what, std::string& error);
/// Writes the bytes at a game path under outDir.
[[nodiscard]] bool WriteAtGamePath(const std::filesystem::path& outDir, const std::string& gamePath,
                     const std::vector<uint8_t>& bytes, std::string& error);
}
