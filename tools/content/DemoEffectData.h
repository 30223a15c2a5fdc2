#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

/// The demo tree's effect archive, packed from the effect sources.
namespace DemoEffectData
{
/// Packs the sources below sourceDir (EffectArchivePacker::kSourceFolder) into the archive's
/// bytes; false with a one-line reason.
bool BuildArchive(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error);
/// Packs the sources below sourceDir (EffectArchivePacker::kSourceFolder) into the effect
/// archive at its game path below outDir (folders made as needed); false with a one-line reason.
[[nodiscard]] bool WriteArchive(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir, std::string& error);
}
