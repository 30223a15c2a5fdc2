#pragma once

#include "core/maths/FixedVector.h"

#include <cstdint>
#include <utility>

/// A FixedVector kept in the order of a comparison; look-ups halve the range, an insert goes to the
/// lower bound and moves the later elements up, an erase moves them down and clears the freed slot.
template <typename T, uint32_t N, typename Less>
class SortedFixedArray
{
public:
    constexpr SortedFixedArray() = default;

    /// The first element that is not below the value.
    const T* LowerBound(const T& value) const
    {
        return Partition(value, [](const T& item, const T& key) { return Less{}(item, key); });
    }

    /// The first element that is above the value.
    const T* UpperBound(const T& value) const
    {
        return Partition(value, [](const T& item, const T& key) { return !Less{}(key, item); });
    }

    /// The lower and the upper bound of the value; equal when no element is equivalent to it.
    std::pair<const T*, const T*> EqualRange(const T& value) const
    {
        return {LowerBound(value), UpperBound(value)};
    }

    /// Inserts the value at its lower bound; answers where it went, or null (nothing stored) when
    /// the array is full.
    T* Insert(const T& value)
    {
        T* const slot = m_items.OpenGapAt(Mutable(LowerBound(value)));
        if (slot != nullptr)
        {
            *slot = value;
        }
        return slot;
    }

    /// Removes the element at the position; null (nothing changed) when it is not an element.
    T* Erase(const T* position) { return m_items.EraseAndClearVacated(Mutable(position)); }

    /// Writable access to an element found by a look-up; the caller keeps its order unchanged.
    T* Mutable(const T* position) { return m_items.begin() + (position - m_items.begin()); }

    const T* begin() const { return m_items.begin(); }
    const T* end() const { return m_items.end(); }
    uint32_t Count() const { return m_items.Count(); }
    bool IsFull() const { return m_items.IsFull(); }
    const T& operator[](uint32_t index) const { return m_items[index]; }

private:
    /// The first element for which goesBefore(element, value) is false, by repeated halving.
    template <typename GoesBefore>
    const T* Partition(const T& value, GoesBefore goesBefore) const
    {
        const T* first = m_items.begin();
        uint32_t length = m_items.Count();
        while (length > 0)
        {
            const uint32_t half = length / 2;
            const T* middle = first + half;
            if (goesBefore(*middle, value))
            {
                first = middle + 1;
                length -= half + 1;
            }
            else
            {
                length = half;
            }
        }
        return first;
    }

    FixedVector<T, N> m_items;
};
