#pragma once

#include "core/maths/FixedVector.h"

#include <cstdint>

/// One entry of a FixedPairMap.
template <typename Key, typename Value>
struct FixedPair
{
    Key m_key{};
    Value m_value{};
};

/// A small unsorted map of at most N pairs, held in a FixedVector. Removing a pair moves the later
/// pairs down and clears the freed last slot.
template <typename Key, typename Value, uint32_t N>
class FixedPairMap
{
public:
    using Pair = FixedPair<Key, Value>;

    /// Overwrites the key's value where the key is present (it keeps its position); otherwise adds
    /// the pair at the end. False (nothing changed) when the key is new and the map is full.
    bool Set(const Key& key, const Value& value)
    {
        if (Pair* const pair = FindPair(key))
        {
            pair->m_value = value;
            return true;
        }
        return m_pairs.PushBack(Pair{key, value});
    }

    /// Erases the key's pair; false when the key is not present.
    bool Remove(const Key& key)
    {
        Pair* const pair = FindPair(key);
        return pair != nullptr && m_pairs.EraseAndClearVacated(pair) != nullptr;
    }

    /// The key's value, or null when the key is not present.
    Value* Find(const Key& key)
    {
        Pair* const pair = FindPair(key);
        return pair != nullptr ? &pair->m_value : nullptr;
    }

    Pair* begin() { return m_pairs.begin(); }
    Pair* end() { return m_pairs.end(); }
    uint32_t Count() const { return m_pairs.Count(); }
    /// Every slot, used or not (the freed ones hold cleared pairs).
    const Pair& Slot(uint32_t index) const { return m_pairs[index]; }

private:
    Pair* FindPair(const Key& key)
    {
        for (Pair& pair : m_pairs)
        {
            if (pair.m_key == key)
            {
                return &pair;
            }
        }
        return nullptr;
    }

    FixedVector<Pair, N> m_pairs;
};
