#pragma once

#include "core/files/ChunkResource.h"
#include "render/services/OccluderData.h"

#include <cstdint>

/// The occluders of one loaded package: the chunk interface the occlusion culler hands to each
/// chunk loader that carries it (object type 4). It reads the package's "OCGD" entry in place, in
/// the loader's buffer, between AttachChunk and DetachChunk. Main thread only.
class OccluderSet final : public ChunkInterface
{
public:
    /// Takes the entry when it is a sound "OCGD" entry of version 2, 4 or 5; any other entry
    /// changes nothing (a fresh set stays empty).
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    /// Lets go of the entry: no bounds, no occluders.
    void DetachChunk() override;
    uint32_t GetTag() const override;

    /// The occluder count and the first occluder (null when there are none).
    void GetOccluders(uint32_t& count, const OccluderRecord*& occluders) const;
    /// Copies the entry's first 16 bytes (centre x in out[0], centre z in out[2]) and answers true; false,
    /// with `out` untouched, when the set has no bounds (empty, or a version-2 entry).
    bool GetBounds(float (&out)[4]) const;
    /// Why the last entry offered was refused (Ok when it was taken or none was offered).
    EOccluderData GetLastResult() const { return m_lastResult; }

private:
    const uint8_t* m_bounds = nullptr;   ///< 16 bytes in the loader's buffer, or null
    uint32_t m_count = 0;
    const OccluderRecord* m_occluders = nullptr;
    EOccluderData m_lastResult = EOccluderData_Ok;
};
