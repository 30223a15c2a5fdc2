#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// Writing the demo tree's files: game paths ("Cities\Demo\Demo.chunk") become host paths under
/// the output folder, their folders named as written.
namespace DemoFiles
{
/// The host path of a game path under outDir.
std::filesystem::path HostPath(const std::filesystem::path& outDir, const std::string& gamePath);
/// Writes the bytes to the path, making its folders; false with a message naming what failed.
[[nodiscard]] bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);
/// Writes the bytes at a game path under outDir.
[[nodiscard]] bool WriteAtGamePath(const std::filesystem::path& outDir, const std::string& gamePath,
                     const std::vector<uint8_t>& bytes, std::string& error);
}
