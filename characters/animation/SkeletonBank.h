#pragma once

#include "characters/animation/Skeleton.h"
#include "core/files/ChunkResource.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Service 23: every skeleton of the "UPCB" entry, by index. An entry with any unsound block is
/// refused whole (reported) and the bank stays empty.
class SkeletonBank : public ChunkResource
{
public:
    SkeletonBank();

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    /// Attaches the entry's bytes as AttachChunk does; false (bank empty) when refused.
    bool AttachData(const uint8_t* data, uint32_t size);

    /// The skeleton of the index; an index at or beyond the count gives skeleton 0; null when the
    /// bank is empty.
    const Skeleton* GetSkeleton(uint32_t index) const;
    uint32_t GetSkeletonCount() const { return uint32_t(m_skeletons.size()); }

    /// Why an entry is refused, or null.
    static const char* CheckEntry(const uint8_t* data, uint32_t size);

private:
    std::vector<std::unique_ptr<Skeleton>> m_skeletons;
};

TAMSOL_SERVICE_TYPE(EWorldService_SkeletonBank, SkeletonBank);
