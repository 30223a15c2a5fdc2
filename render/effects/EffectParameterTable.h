#pragma once

#include "platform/graphics/DeviceEffect.h"
#include "render/effects/EffectParameterValue.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

/// A summary of a parameter table by which two tables are compared cheaply: the sum of the
/// entries' name hashes, a 64-bit presence mask (bit NameId AND 63 for every entry) and a hash of
/// the stored values.
struct ParameterTableSummary
{
    uint32_t m_nameIdSum = 0;
    uint64_t m_presenceMask = 0;
    uint32_t m_contentHash = 0;

    /// Takes one stored value in: the hash runs over its six words, h = (h + w) * 1025, then
    /// h ^= h >> 6 for each.
    void Add(uint32_t nameId, const ParameterValue& value)
    {
        m_nameIdSum += nameId;
        m_presenceMask |= uint64_t(1) << (nameId & 63u);
        uint32_t words[6];
        std::memcpy(words, &value, sizeof(words));
        for (const uint32_t word : words)
        {
            m_contentHash += word;
            m_contentHash *= 1025u;
            m_contentHash ^= m_contentHash >> 6;
        }
    }
    void Clear() { *this = {}; }
    friend bool operator==(const ParameterTableSummary&, const ParameterTableSummary&) = default;
};

/// A fixed table of parameter values under their name hashes (chain = NameId mod kChains), with
/// the effect handle each came from (the zero handle for tables not made from an effect) and its
/// summary. Full tables take no more entries.
template <uint32_t kCapacity, uint32_t kChains>
class ParameterTable
{
public:
    static constexpr uint8_t kNone = 0xFF;
    static_assert(kCapacity < kNone, "entry indices fit a byte");

    struct Entry
    {
        uint32_t m_nameId = 0;
        ParameterValue m_value;
        EffectHandle m_handle;
        uint8_t m_next = kNone;
    };

    ParameterTable() { m_chains.fill(kNone); }

    /// Stores the value under the name hash (overwriting an entry of that hash) and takes it into
    /// the summary. Null when the table is full.
    Entry* Store(uint32_t nameId, const ParameterValue& value, EffectHandle handle = {})
    {
        Entry* entry = FindEntry(nameId);
        if (entry == nullptr)
        {
            if (m_count >= kCapacity)
                return nullptr;
            entry = &m_entries[m_count];
            entry->m_nameId = nameId;
            entry->m_next = m_chains[nameId % kChains];
            m_chains[nameId % kChains] = uint8_t(m_count);
            ++m_count;
        }
        entry->m_value = value;
        entry->m_handle = handle;
        m_summary.Add(nameId, value);
        return entry;
    }

    const Entry* Find(uint32_t nameId) const
    {
        for (uint8_t index = m_chains[nameId % kChains]; index != kNone; index = m_entries[index].m_next)
            if (m_entries[index].m_nameId == nameId)
                return &m_entries[index];
        return nullptr;
    }

    /// Forgets every entry and the summary.
    void Clear()
    {
        m_chains.fill(kNone);
        m_count = 0;
        m_summary.Clear();
    }

    uint32_t Count() const { return m_count; }
    const Entry& At(uint32_t index) const { return m_entries[index]; }
    const ParameterTableSummary& Summary() const { return m_summary; }
    ParameterTableSummary& Summary() { return m_summary; }

private:
    Entry* FindEntry(uint32_t nameId) { return const_cast<Entry*>(std::as_const(*this).Find(nameId)); }

    std::array<Entry, kCapacity> m_entries{};
    std::array<uint8_t, kChains> m_chains{};
    uint32_t m_count = 0;
    ParameterTableSummary m_summary;
};
