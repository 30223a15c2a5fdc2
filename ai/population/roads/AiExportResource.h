#pragma once

#include "core/files/ChunkResource.h"

/// The chunk resource of the road-network export ("AIEX"), service 36: an entry of version 6 is
/// adopted in place, any other version has the export file read instead. The adopted network
/// goes when its entry is detached.
class AiExportResource final : public ChunkResource
{
public:
    AiExportResource();
    ~AiExportResource() override;

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;

private:
    const uint8_t* m_adopted = nullptr;
};
