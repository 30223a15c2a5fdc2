#pragma once

#include <array>
#include <cstdint>

/// A sorted map of fixed capacity keyed by a 16-bit asset id, ascending. Inserting into a full map
/// fails and changes nothing; callers that must not lose an id ask HasRoom first.
template <typename Value, uint32_t N>
class SpoolIdMap
{
public:
    struct Pair
    {
        uint16_t m_id;
        Value m_value;
    };

    /// Sets the id's value, inserting it in order; false when the id is new and the map is full.
    bool Set(uint16_t id, const Value& value)
    {
        uint32_t at = LowerBound(id);
        if (at < m_count && m_pairs[at].m_id == id)
        {
            m_pairs[at].m_value = value;
            return true;
        }
        if (m_count == N)
            return false;
        for (uint32_t i = m_count; i > at; --i)
            m_pairs[i] = m_pairs[i - 1];
        m_pairs[at] = Pair{id, value};
        ++m_count;
        return true;
    }
    bool Remove(uint16_t id)
    {
        const uint32_t at = LowerBound(id);
        if (at == m_count || m_pairs[at].m_id != id)
            return false;
        for (uint32_t i = at + 1; i < m_count; ++i)
            m_pairs[i - 1] = m_pairs[i];
        --m_count;
        return true;
    }
    Value* Find(uint16_t id)
    {
        const uint32_t at = LowerBound(id);
        return at < m_count && m_pairs[at].m_id == id ? &m_pairs[at].m_value : nullptr;
    }
    const Value* Find(uint16_t id) const { return const_cast<SpoolIdMap*>(this)->Find(id); }
    bool Contains(uint16_t id) const { return Find(id) != nullptr; }
    /// Whether an id not yet held can be inserted.
    bool HasRoom() const { return m_count < N; }
    uint32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    const Pair& Slot(uint32_t index) const { return m_pairs[index]; }
    void Clear() { m_count = 0; }
    static constexpr uint32_t Capacity() { return N; }

private:
    uint32_t LowerBound(uint16_t id) const
    {
        uint32_t low = 0;
        uint32_t high = m_count;
        while (low < high)
        {
            const uint32_t middle = (low + high) / 2;
            if (m_pairs[middle].m_id < id)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    std::array<Pair, N> m_pairs{};
    uint32_t m_count = 0;
};

/// Set members only.
struct SpoolIdPresent
{
};
template <uint32_t N>
using SpoolIdSet = SpoolIdMap<SpoolIdPresent, N>;
