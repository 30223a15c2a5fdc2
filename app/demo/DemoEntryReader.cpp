#include "app/demo/DemoEntryReader.h"

#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"

namespace
{
/// Polls of a read before it counts as lost.
constexpr int kMaxReadPolls = 1000000;
}

bool ReadDemoEntry(ChunkArchive& archive, uint32_t entry, std::vector<uint64_t>& storage)
{
    const uint32_t capacity = archive.EntryBufferSize(entry);
    if (entry >= archive.EntryCount() || capacity == 0)
        return false;
    storage.assign((capacity + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0u);
    auto* const buffer = reinterpret_cast<uint8_t*>(storage.data());
    if (archive.LoadEntry(entry, buffer, capacity, true) != buffer)
        return false;
    EChunkRead state = EChunkRead_Busy;
    for (int polls = 0; polls < kMaxReadPolls && state == EChunkRead_Busy; ++polls)
        state = archive.PollRead(buffer);
    if (state != EChunkRead_Done)
    {
        // A failed read is reported by the archive; one that never ends is given up here.
        if (state == EChunkRead_Busy)
            ReportDataEntry(archive.GamePath().c_str(), std::string(), entry, archive.EntryTag(entry),
                            "read given up: it did not end");
        archive.AbandonRead(buffer);
        return false;
    }
    return true;
}
