#pragma once

// The demo city's static sets as the content builder writes them (each region's collision region,
// instance block and quadtree, and the underpass's room table), handed to a portal visibility
// service through chunk managers as the level's loaders hand them over, block by block.
#include "core/files/ChunkArchive.h"
#include "tools/content/DemoLayoutData.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/ResourceListener.h"
#include "world/static/PortalVisibility.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class DemoCitySets
{
public:
    static constexpr uint32_t kHandlers = 16;

    DemoCitySets()
        : m_gebi(LevelChunkKinds::kGebiRule, kHandlers, 1), m_jnr(LevelChunkKinds::kJnrRule, kHandlers, 1),
          m_scnd(LevelChunkKinds::kScndRule, kHandlers, 1), m_irdt(LevelChunkKinds::kIrdtRule, kHandlers, 1)
    {
    }

    /// Builds the city's blocks from the sources and hands every region's sets (and, with
    /// `interior`, the underpass's) to `portals`; false with the reason when the builder fails.
    bool Load(const std::filesystem::path& sourceDir, PortalVisibility& portals, bool interior, std::string& error)
    {
        CityLayoutSpec spec;
        return DemoLayoutData::ReadTable(sourceDir, spec, error) &&
               DemoLayoutData::BuildRegionBlocks(sourceDir, spec, error) && Load(spec, portals, interior, error);
    }
    /// The same from blocks already built (an empty block is left out).
    bool Load(const CityLayoutSpec& spec, PortalVisibility& portals, bool interior, std::string& error)
    {
        for (const std::vector<uint8_t>& block : spec.m_regionBlocks)
            if (!HandOver(block, portals, error))
                return false;
        if (interior)
            for (const std::vector<uint8_t>& block : spec.m_interiorBlocks)
                if (!HandOver(block, portals, error))
                    return false;
        return true;
    }

private:
    /// Attaches each static-world entry of one block and tells the service, in the block's order.
    bool HandOver(const std::vector<uint8_t>& block, PortalVisibility& portals, std::string& error)
    {
        if (block.empty())
            return true;   // a block left out
        // 16-byte aligned, as a loader's buffer is.
        m_storage.emplace_back(new uint64_t[block.size() / 8 + 2]);
        std::memcpy(m_storage.back().get(), block.data(), block.size());
        m_archives.push_back(std::make_unique<ChunkArchive>());
        ChunkArchive& archive = *m_archives.back();
        if (!archive.AttachImage(m_storage.back().get(), block.size()))
        {
            error = "a block of the city cannot be read back";
            return false;
        }
        for (uint32_t entry = 0; entry < archive.EntryCount(); ++entry)
        {
            const uint32_t tag = archive.EntryTag(entry);
            ChunkManager* manager = nullptr;
            uint32_t source = 0;
            int32_t type = 0;
            if (tag == LevelChunkKinds::kGebi)
            {
                manager = &m_gebi;
                source = PortalVisibility::ESource_InstanceBlock;
            }
            else if (tag == LevelChunkKinds::kJnr)
            {
                manager = &m_jnr;
                source = PortalVisibility::ESource_CollisionRegion;
            }
            else if (tag == LevelChunkKinds::kScnd)
            {
                manager = &m_scnd;
                source = PortalVisibility::ESource_Scene;
                type = LevelChunkKinds::kSceneObjectType;
            }
            else if (tag == LevelChunkKinds::kIrdt)
            {
                manager = &m_irdt;
                source = PortalVisibility::ESource_Scene;
                type = LevelChunkKinds::kRoomTableObjectType;
            }
            if (manager == nullptr)
                continue;
            auto* handler = static_cast<ChunkHandler*>(manager->GetChunkInterface());
            if (handler == nullptr)
            {
                error = "more static-world entries than the managers keep";
                return false;
            }
            handler->AttachChunk(archive, entry);
            portals.OnResourceEvent(ResourceEvent{ResourceEvent::EEvent_Attached, handler, type}, source);
        }
        return true;
    }

    ChunkManager m_gebi;
    ChunkManager m_jnr;
    ChunkManager m_scnd;
    ChunkManager m_irdt;
    std::vector<std::unique_ptr<uint64_t[]>> m_storage;
    std::vector<std::unique_ptr<ChunkArchive>> m_archives;
};
