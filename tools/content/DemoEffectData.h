#pragma once

#include <filesystem>
#include <string>

/// The demo tree's effect archive, packed from the effect sources.
namespace DemoEffectData
{
/// Packs the sources below sourceDir (EffectArchivePacker::kSourceFolder) into the effect
/// archive at its game path below outDir (folders made as needed); false with a one-line reason.
bool WriteArchive(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir, std::string& error);
}
