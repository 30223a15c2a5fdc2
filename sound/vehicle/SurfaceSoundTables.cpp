/*
 * Picks the sound for a tyre on a surface from two tables inside the loaded game sound data.
 * Attach checks that each table fits the image and keeps pointers into it, so the image must stay
 * in place until Reset or the next Attach. The lookups share one search that returns the first
 * matching entry.
 */
#include "sound/vehicle/SurfaceSoundTables.h"

#include <cstring>

namespace
{
template <typename T>
T Field(const uint8_t* entry, uint32_t offset)
{
    // Copying the bytes avoids a misaligned read, as an entry may start at any address in the
    // image.
    T value{};
    std::memcpy(&value, entry + offset, sizeof(T));
    return value;
}

/// The table at the header's offset when all its entries lie within the image.
const uint8_t* TableOf(const GameSoundData& data, uint32_t countField, uint32_t offsetField, uint32_t& count)
{
    // Cleared first, so every refusal below leaves a null table with a count of 0.
    count = 0;
    if (!data.IsPresent())
        return nullptr;
    const uint32_t entries = data.Word(countField);
    const uint32_t offset = data.Word(offsetField);
    if (entries == 0 || offset == 0 ||
        uint64_t(offset) + uint64_t(entries) * SurfaceSoundTables::kEntryBytes > data.GetSize())
        return nullptr;
    count = entries;
    return data.GetImage() + offset;
}
} // namespace

void SurfaceSoundTables::Attach(const GameSoundData& data)
{
    m_tableA = TableOf(data, kTableACount, kTableAOffset, m_countA);
    m_tableB = TableOf(data, kTableBCount, kTableBOffset, m_countB);
}

void SurfaceSoundTables::Reset()
{
    m_tableA = m_tableB = nullptr;
    m_countA = m_countB = 0;
}

int32_t SurfaceSoundTables::FirstBank(const uint8_t* table, uint32_t count)
{
    // The bank of the first entry speaks for the whole table; -1 means there is no table.
    return table != nullptr && count > 0 ? Field<int16_t>(table, 8) : -1;
}

int32_t SurfaceSoundTables::TableABank() const
{
    return FirstBank(m_tableA, m_countA);
}

int32_t SurfaceSoundTables::TableBBank() const
{
    return FirstBank(m_tableB, m_countB);
}

SurfaceSoundChoice SurfaceSoundTables::LookupSkid(uint32_t tyreTypes, int32_t surface, bool alternative) const
{
    return Lookup(m_tableA, m_countA, true, tyreTypes, surface, alternative);
}

SurfaceSoundChoice SurfaceSoundTables::LookupRoll(int32_t surface, bool alternative) const
{
    // Rolling ignores the tyre type, so the 0 passed here is not tested.
    return Lookup(m_tableB, m_countB, false, 0, surface, alternative);
}

SurfaceSoundChoice SurfaceSoundTables::Lookup(const uint8_t* table, uint32_t count, bool testTyres, uint32_t tyreTypes,
                                              int32_t surface, bool alternative) const
{
    // A surface id outside the mask's 64 bits matches nothing.
    if (table == nullptr || surface < 0 || surface > 63)
        return SurfaceSoundChoice{};
    for (uint32_t n = 0; n < count; ++n)
    {
        const uint8_t* const entry = table + n * kEntryBytes;
        // Each surface is one bit of the entry's mask: surface 5 tests bit 0x20.
        if ((Field<uint64_t>(entry, 0) & (uint64_t(1) << surface)) == 0)
            continue;
        // Sharing one tyre bit is enough, while a tyreTypes of 0 matches no entry.
        if (testTyres && (Field<uint32_t>(entry, 16) & tyreTypes) == 0)
            continue;
        SurfaceSoundChoice choice;
        // An entry holds two variants side by side. Volume is stored as a percentage, 80 becoming
        // 0.8, and the alternative ranks 10 higher, so a stored priority of 3 becomes 13.
        choice.m_sound = entry[alternative ? 12 : 10];
        choice.m_volume = float(entry[alternative ? 13 : 11]) * 0.01f;
        choice.m_priority = int32_t(entry[15]) + (alternative ? 10 : 0);
        choice.m_pitch = Field<float>(entry, alternative ? 24 : 20);
        return choice;
    }
    return SurfaceSoundChoice{};
}
