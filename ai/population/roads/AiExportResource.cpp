/*
 * Takes in the road network when its archive entry is attached and lets it go on detach. m_adopted
 * holds the entry's bytes only after a successful adoption, so the detach releases nothing after a
 * failed adoption or a file load.
 */
#include "ai/population/roads/AiExportResource.h"

#include "ai/population/roads/RoadNetworkFormat.h"
#include "ai/population/roads/RoadNetworkLoader.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

AiExportResource::AiExportResource() : ChunkResource(fourCC("AIEX"))
{
}

AiExportResource::~AiExportResource()
{
    // Virtual dispatch in a destructor stops at this class; after an earlier detach the call finds
    // null and releases nothing.
    AiExportResource::DetachChunk();
}

void AiExportResource::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    if (archive.EntryVersion(entryIndex) != kAiExportAdoptedVersion)
    {
        m_adopted = nullptr;
        LoadAIExport();
        return;
    }
    const DataBounds data = archive.EntryBounds(entryIndex);
    m_adopted = AdoptRoadNetwork(data.Data(), data.Size(), entryIndex) ? data.Data() : nullptr;
}

void AiExportResource::DetachChunk()
{
    // The entry's memory goes: a network adopted from it goes too.
    if (m_adopted != nullptr)
        ReleaseAdoptedRoadNetwork(m_adopted);
    m_adopted = nullptr;
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<AiExportResource, ChunkResource>, EWorldService_AiExportResource); }};
