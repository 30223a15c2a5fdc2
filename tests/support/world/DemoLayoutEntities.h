#pragma once

// The demo layout's entity records (its ASRD and ATRD chunks) read by an active entity set, as
// the streamed city gives them to the game.
#include "tests/support/world/DemoLayoutImage.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/ActiveEntitySet.h"

#include <string>

struct DemoLayoutEntities
{
    /// Builds the demo layout from the data sources and attaches its entity chunks; false with the
    /// reason in `error`.
    bool Build(std::string& error)
    {
        if (!m_layout.Build(TAMSOL_DATA_SRC_DIR, error))
            return false;
        for (const DemoLayoutImage::Block& block : m_layout.Blocks())
            for (uint32_t j = 0; j < block.m_archive->EntryCount(); ++j)
            {
                const uint32_t tag = block.m_archive->EntryTag(j);
                ChunkManager* const manager = tag == LevelChunkKinds::kAtrd   ? &m_atrd
                                              : tag == LevelChunkKinds::kAsrd ? &m_asrd
                                                                              : nullptr;
                if (manager != nullptr)
                    manager->GetChunkInterface()->AttachChunk(*block.m_archive, j);
            }
        m_set.SetStaticSources(&m_asrd, &m_atrd);
        return true;
    }

    DemoLayoutImage m_layout;
    ChunkManager m_asrd{LevelChunkKinds::kAsrdRule, 5, 1};
    ChunkManager m_atrd{LevelChunkKinds::kAtrdRule, 10, 1};
    ActiveEntitySet m_set;
};
