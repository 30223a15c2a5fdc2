/*
 * Reads and writes vehicle slots inside a garage block that it views through a span and does not
 * own. Every access goes through GetSlot, whose empty span for a bad index or a short block makes
 * reads fall back to a default and writes do nothing.
 */
#include "game/garage/GarageSlots.h"

#include "game/codec/ProfileBlocks.h"

#include <cstring>

GarageSlots::GarageSlots(std::span<uint8_t> block, uint32_t modelCount) : m_block(block), m_modelCount(modelCount)
{
}

std::span<uint8_t> GarageSlots::GetSlot(int slot) const
{
    if (!IsValid() || slot < 0 || slot >= GarageLayout::kSlotCount)
        return {};
    return m_block.subspan(GarageLayout::SlotOffset(slot), GarageLayout::kSlotSize);
}

uint32_t GarageSlots::GetModelWord(int slot) const
{
    const std::span<uint8_t> bytes = GetSlot(slot);
    // Preset to the empty word, so an unreachable slot reads as empty. memcpy is used because
    // nothing here promises that the slot's address is aligned for a uint32_t.
    uint32_t word = kEmptyWord;
    if (!bytes.empty())
        std::memcpy(&word, bytes.data() + GarageLayout::kModelWord, sizeof(word));
    return word;
}

void GarageSlots::SetModelWord(int slot, uint32_t word)
{
    const std::span<uint8_t> bytes = GetSlot(slot);
    if (!bytes.empty())
        std::memcpy(bytes.data() + GarageLayout::kModelWord, &word, sizeof(word));
}

uint32_t GarageSlots::GetKind(int slot) const
{
    const std::span<uint8_t> bytes = GetSlot(slot);
    uint32_t kind = 0;
    if (!bytes.empty())
        std::memcpy(&kind, bytes.data() + GarageLayout::kSlotKind, sizeof(kind));
    return kind;
}

bool GarageSlots::IsEmptyWord(int slot) const
{
    return GetModelWord(slot) == kEmptyWord;
}

bool GarageSlots::HoldsVehicle(int slot) const
{
    if (GetSlot(slot).empty() || IsEmptyWord(slot))
        return false;
    // The body bits are masked off first: word 0x3005 is model 5 with variant 3, and only the 5 is
    // held against the model count.
    return GetKind(slot) == GarageLayout::kEmptySlotKind && ModelId(GetModelWord(slot)) < m_modelCount;
}

void GarageSlots::ResetSlot(int slot)
{
    const std::span<uint8_t> bytes = GetSlot(slot);
    if (bytes.empty())
        return;
    EmptyGarageSlot(bytes.data());
    FillFreshSnapshot(bytes.data());
}
