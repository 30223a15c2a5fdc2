#pragma once

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The content library's sample models (a textured box, a ground tile and a car whose wheels are
/// submodels) as "MDXN" entries of one streamed chunk archive, in that order: the renderer's
/// tests load them as a level's models are loaded. The game's data tree holds no such archive.
[[nodiscard]] inline bool BuildSampleModelArchive(std::vector<uint8_t>& out, std::string& error)
{
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    for (const auto& [name, spec] : {std::pair{DemoModelData::kBoxName, DemoModelData::BoxSpec()},
                                     std::pair{DemoModelData::kGroundTileName, DemoModelData::GroundTileSpec()},
                                     std::pair{DemoModelData::kCarName, DemoModelData::CarSpec()}})
    {
        std::vector<uint8_t> block;
        if (!ModelBlockWriter::Write(spec, block, error))
        {
            error = std::string(name) + ": " + error;
            return false;
        }
        if (!writer.AddEntry(ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), block.data(),
                             uint32_t(block.size()), name))
        {
            error = std::string("cannot add ") + name;
            return false;
        }
    }
    return writer.Write(out, error);
}
