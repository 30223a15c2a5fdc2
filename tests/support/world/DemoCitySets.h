#pragma once

// The demo city's static sets as the content builder writes them (each region's collision region,
// instance block and quadtree, and the underpass's room table), handed to a portal visibility
// service through chunk managers as the level's loaders hand them over, block by block.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "tools/content/DemoLayoutData.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/ModelContainer.h"
#include "tests/support/world/StaticSetSender.h"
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
            if (!m_sender.SendEntry(archive, entry, portals))
            {
                error = "more static-world entries than the managers keep";
                return false;
            }
        return true;
    }

    StaticSetSender m_sender;
    std::vector<std::unique_ptr<uint64_t[]>> m_storage;
    std::vector<std::unique_ptr<ChunkArchive>> m_archives;
};

/// The city's models as the permanent region's block carries them, loaded into the renderer.
class DemoCityModels
{
public:
    explicit DemoCityModels(uint32_t modelTable)
        : m_models(GetRendererState(), &ResourceRegistry::Get())
    {
        m_models.RequestId(int32_t(modelTable), -1);
    }

    /// Loads the model block of the layout's permanent region; false when there is none or it fails.
    bool Load(const CityLayoutSpec& spec)
    {
        m_storage.reset(new uint64_t[spec.m_permanentBlock.size() / 8 + 2]);
        std::memcpy(m_storage.get(), spec.m_permanentBlock.data(), spec.m_permanentBlock.size());
        if (!m_archive.AttachImage(m_storage.get(), spec.m_permanentBlock.size()))
            return false;
        for (uint32_t entry = 0; entry < m_archive.EntryCount(); ++entry)
            if (m_archive.EntryTag(entry) == ChunkKind::kModelDataN)
                return m_models.Load(m_archive.EntryData(entry), m_archive.EntrySize(entry), true, 0, -1, -1);
        return false;
    }
    /// Gives the models back (textures may take several calls); false when they do not go.
    bool Unload()
    {
        constexpr int kUnloadCalls = 8;
        for (int call = 0; call < kUnloadCalls; ++call)
            if (m_models.Unload(false))
                return true;
        return false;
    }

private:
    ModelContainer m_models;
    std::unique_ptr<uint64_t[]> m_storage;
    ChunkArchive m_archive;
};
