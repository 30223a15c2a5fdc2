#pragma once

// The chunk managers of the static set kinds (instance blocks, collision regions, quadtrees and
// room tables) and the handing over of one entry to a portal visibility service, as a level's
// loaders and the managers' events do it.
#include "core/files/ChunkArchive.h"
#include "tests/support/world/ChunkBytes.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/ResourceListener.h"
#include "world/static/PortalVisibility.h"

#include <cstdint>
#include <memory>
#include <vector>

class StaticSetSender
{
public:
    static constexpr uint32_t kHandlers = 16;

    StaticSetSender()
        : m_gebi(LevelChunkKinds::kGebiRule, kHandlers, 1), m_jnr(LevelChunkKinds::kJnrRule, kHandlers, 1),
          m_scnd(LevelChunkKinds::kScndRule, kHandlers, 1), m_irdt(LevelChunkKinds::kIrdtRule, kHandlers, 1)
    {
    }

    /// Attaches the archive's entry to a fresh handler of its kind and tells the service. True for an
    /// entry of another kind (not the static world's) too; false when the manager keeps no more.
    bool SendEntry(const ChunkArchive& archive, uint32_t entry, PortalVisibility& portals)
    {
        const uint32_t tag = archive.EntryTag(entry);
        ChunkManager* manager = nullptr;
        uint32_t source = PortalVisibility::ESource_Scene;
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
            type = LevelChunkKinds::kSceneObjectType;
        }
        else if (tag == LevelChunkKinds::kIrdt)
        {
            manager = &m_irdt;
            type = LevelChunkKinds::kRoomTableObjectType;
        }
        if (manager == nullptr)
            return true;
        auto* handler = static_cast<ChunkHandler*>(manager->GetChunkInterface());
        if (handler == nullptr)
            return false;
        handler->AttachChunk(archive, entry);
        portals.OnResourceEvent(ResourceEvent{ResourceEvent::EEvent_Attached, handler, type}, source);
        return true;
    }

    /// The same for chunk data given alone, as a one-entry image.
    bool Send(uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes, PortalVisibility& portals)
    {
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, version, bytes);
        return m_images.back()->Attach() && SendEntry(m_images.back()->Archive(), 0, portals);
    }

private:
    ChunkManager m_gebi;
    ChunkManager m_jnr;
    ChunkManager m_scnd;
    ChunkManager m_irdt;
    std::vector<std::unique_ptr<ChunkImage>> m_images;
};
