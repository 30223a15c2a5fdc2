#pragma once

// Chunk archives of whole level files for tests, and a receiver that logs what reaches it: each
// archive entry is an inner archive holding one "TEST" entry whose first byte marks it.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkResource.h"
#include "core/files/FourCC.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kTestChunkTag = fourCC("TEST");

/// A streamed archive of entries whose inner "TEST" entries hold the given marks, one per entry.
inline std::vector<uint8_t> MarkedArchive(const std::vector<uint8_t>& marks)
{
    ChunkArchiveWriter outer(EChunkLayout_Streamed);
    std::string error;
    for (uint8_t mark : marks)
    {
        ChunkArchiveWriter inner(EChunkLayout_Image);
        const uint8_t data[4] = {mark, 0, 0, 0};
        inner.AddEntry(kTestChunkTag, 1, data, sizeof(data));
        std::vector<uint8_t> image;
        if (!inner.Write(image, error))
            return {};
        outer.AddEntry(fourCC("PACK"), 1, image.data(), uint32_t(image.size()));
    }
    std::vector<uint8_t> bytes;
    if (!outer.Write(bytes, error))
        return {};
    return bytes;
}

/// Logs every call that reaches it: "attach M" (M the entry's mark), "detach", "finished",
/// "unloading".
class LoggingReceiver final : public ChunkResource
{
public:
    LoggingReceiver() : ChunkResource(kTestChunkTag) {}

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override
    {
        const uint8_t* data = archive.EntryData(entryIndex);
        m_log.push_back("attach " + std::to_string(data != nullptr ? data[0] : -1));
    }
    void DetachChunk() override { m_log.push_back("detach"); }
    void OnEntryNotified(ChunkInterface*, uint32_t) override { m_log.push_back("finished"); }
    void OnBeforeDetach(ChunkInterface*) override { m_log.push_back("unloading"); }

    std::vector<std::string> m_log;
};
