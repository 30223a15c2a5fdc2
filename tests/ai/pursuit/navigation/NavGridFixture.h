#pragma once

// Navigation maps written by the content builder's writer, bound into the map manager's slots
// the way streaming binds them.
#include "ai/pursuit/navigation/NavGrid.h"
#include "tools/content/NavMapWriter.h"

#include <cstring>
#include <memory>
#include <vector>

class NavMapSlots
{
public:
    /// Binds a payload into a slot with the region id and origin.
    void BindPayload(uint32_t slot, int32_t region, float x0, float z0, const std::vector<uint8_t>& payload)
    {
        m_payloads[slot] = std::make_unique<std::vector<uint8_t>>(payload);
        BindAt(slot, region, x0, z0, m_payloads[slot]->data(), uint32_t(payload.size()));
    }
    void Bind(uint32_t slot, int32_t region, float x0, float z0, const NavMapWriter& map)
    {
        BindPayload(slot, region, x0, z0, map.EncodePayload());
    }
    /// Binds bytes already held at an address (as a region streamed into the same place again).
    void BindAt(uint32_t slot, int32_t region, float x0, float z0, const uint8_t* data, uint32_t size)
    {
        GebrChunkManager::Slot& target = m_slots[slot];
        target.m_slot.Bind(data);
        target.m_header[0] = uint32_t(region);
        std::memcpy(&target.m_header[1], &x0, 4);
        std::memcpy(&target.m_header[2], &z0, 4);
        target.m_size = size;
        ++target.m_bindCount;
    }
    void Unbind(uint32_t slot)
    {
        m_slots[slot].m_slot.Bind(nullptr);
        m_slots[slot].m_size = 0;
        ++m_slots[slot].m_bindCount;
    }
    GebrChunkManager::Slot* Slots() { return m_slots; }
    std::vector<uint8_t>& Payload(uint32_t slot) { return *m_payloads[slot]; }

private:
    GebrChunkManager::Slot m_slots[GebrChunkManager::kSlotCount];
    std::unique_ptr<std::vector<uint8_t>> m_payloads[GebrChunkManager::kSlotCount];
};

/// A map of one code, with a rectangle of another (columns and rows inclusive).
inline NavMapWriter FilledMap(uint8_t code)
{
    NavMapWriter map;
    for (int32_t row = 0; row < NavMapWriter::kCells; ++row)
        for (int32_t column = 0; column < NavMapWriter::kCells; ++column)
            map.SetCode(column, row, code);
    return map;
}

inline void FillRect(NavMapWriter& map, int32_t column0, int32_t row0, int32_t column1, int32_t row1, uint8_t code)
{
    for (int32_t row = row0; row <= row1; ++row)
        for (int32_t column = column0; column <= column1; ++column)
            map.SetCode(column, row, code);
}
