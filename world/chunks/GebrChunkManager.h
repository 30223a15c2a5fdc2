#pragma once

#include "world/chunks/ChunkDataSlot.h"
#include "world/chunks/ChunkManager.h"

#include <cstdint>

/// Service 56: binds the payload of each attached "GEBR" chunk (road regions for the vehicle AI)
/// to one of ten slots, with the entry's three header words (the region id and the region's west and
/// south edges) and the payload's size. Its handlers are not listed. When all ten slots are bound a
/// further chunk is refused with a report: the live ones keep their data.
class GebrChunkManager final : public ChunkManager
{
public:
    static constexpr uint32_t kSlotCount = 10;
    static constexpr uint32_t kHeaderBytes = 12;

    /// A slot with the header words of the entry bound to it.
    struct Slot
    {
        /// The payload (the map's row offsets and rows); its state words hold the map's row table.
        ChunkDataSlot m_slot;
        uint32_t m_header[3] = {};
        /// The payload's bytes.
        uint32_t m_size = 0;
        /// Counts the bindings of the slot, so that rows decoded from an earlier map bound at the
        /// same address are never taken for this one's.
        uint32_t m_bindCount = 0;
    };

    GebrChunkManager();

    /// Binds the handler's data to the free slot with the highest index; false when none is free.
    bool BindData(const ChunkHandler& handler);
    /// Unbinds the slot holding the handler's payload.
    void FreeData(const ChunkHandler& handler);
    /// The slots, read by the vehicle AI.
    const Slot* GetSlots() const { return m_slots; }
    Slot* GetSlots() { return m_slots; }

protected:
    std::unique_ptr<ChunkHandler> MakeHandler() override;

private:
    Slot m_slots[kSlotCount];
};
