#pragma once

#include "game/codec/ProfileLayout.h"

#include <cstdint>
#include <span>

/// The stored vehicles of a profile's garage block: slots 0-127 of 264 bytes, slot 0 the garage's
/// own place for the vehicle being edited, slots 1-127 the stored ones. A slot is empty when its
/// model word is 201; otherwise the word's low 12 bits are the model id and bits 12-15 the custom
/// body variant.
///
/// Slots come from saves, so they are outside data: a slot whose model id lies past the model table
/// or whose kind is not 2 holds nothing the game can show, and counts as empty for looking up and
/// counting, while its bytes are kept as they are stored.
class GarageSlots
{
public:
    static constexpr int kFirstStored = 1;
    static constexpr int kLastStored = GarageLayout::kSlotCount - 1;
    static constexpr uint32_t kEmptyWord = GarageLayout::kEmptyModelWord;
    static constexpr uint32_t kIdMask = 0xFFF;
    static constexpr uint32_t kBodyMask = 0xF000;
    static constexpr int kBodyShift = 12;

    /// A block shorter than the layout holds no slots; `modelCount` bounds the usable model ids.
    GarageSlots(std::span<uint8_t> block, uint32_t modelCount);

    bool IsValid() const { return m_block.size() >= GarageLayout::kSize; }
    /// The slot's bytes; empty for a slot outside 0-127 or without a block.
    std::span<uint8_t> GetSlot(int slot) const;
    uint32_t GetModelWord(int slot) const;
    void SetModelWord(int slot, uint32_t word);
    uint32_t GetKind(int slot) const;
    /// The word is exactly 201.
    bool IsEmptyWord(int slot) const;
    /// Holds a vehicle the game can use: not 201, kind 2 and a model id within the table.
    bool HoldsVehicle(int slot) const;
    /// Empty (201) and so free to store into.
    bool IsFree(int slot) const { return IsValid() && IsEmptyWord(slot); }
    /// Kind 2, model word 201, felony 0, set-up reset, fresh snapshot header.
    void ResetSlot(int slot);

    static uint32_t ModelId(uint32_t word) { return word & kIdMask; }
    static uint32_t BodyVariant(uint32_t word) { return (word & kBodyMask) >> kBodyShift; }
    uint32_t GetModelCount() const { return m_modelCount; }

private:
    std::span<uint8_t> m_block;
    uint32_t m_modelCount;
};
