#pragma once

#include "tests/support/FileSystemTestScope.h"
#include "tools/content/EffectArchivePacker.h"

#include <filesystem>
#include <string>
#include <vector>

/// Packs the project's effect sources as the content builder does and puts the archive at its
/// game path, "GPUPrograms/AllShaders.chunk"; false with the packer's message when they do not pack.
inline bool PutPackedEffects(FileSystemTestScope& files, std::string& error)
{
    EffectArchivePacker packer;
    std::vector<uint8_t> effects;
    if (!packer.Pack(std::filesystem::path(TAMSOL_DATA_SRC_DIR) / EffectArchivePacker::kSourceFolder, effects, error))
        return false;
    files.Put("GPUPrograms/AllShaders.chunk", effects);
    return true;
}
