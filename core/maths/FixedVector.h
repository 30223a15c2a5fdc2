#pragma once

#include <cstdint>

/// An array of at most N elements stored inline, followed by its 32-bit count; it never allocates.
/// Elements past the count keep whatever they last held. A push into a full vector is refused.
template <typename T, uint32_t N>
class FixedVector
{
public:
    using ValueType = T;
    static constexpr uint32_t kCapacity = N;

    constexpr FixedVector() = default;

    /// Stores the value after the last element; false (nothing stored) when the vector is full.
    bool PushBack(const T& value)
    {
        if (m_count >= N)
        {
            return false;
        }
        m_items[m_count] = value;
        ++m_count;
        return true;
    }

    /// Removes the element at the position, moving every later element down by one; the vacated
    /// last slot keeps its old content. Answers the same position, which now holds the element that
    /// followed, or null (nothing changed) when the position is not an element.
    T* Erase(T* position) { return EraseAt(position, false); }

    /// As Erase, but the vacated last slot is reset to a value-initialised element.
    T* EraseAndClearVacated(T* position) { return EraseAt(position, true); }

    /// The position of the first element equal to the value, or end().
    T* Find(const T& value)
    {
        T* const last = end();
        for (T* item = begin(); item != last; ++item)
        {
            if (*item == value)
            {
                return item;
            }
        }
        return last;
    }

    /// Calls the operation on every element in order; the end is taken once, before the first call,
    /// so elements pushed by the operation are not visited.
    template <typename Operation>
    void ForEach(Operation operation)
    {
        T* const last = end();
        for (T* item = begin(); item != last; ++item)
        {
            operation(*item);
        }
    }

    T& operator[](uint32_t index) { return m_items[index]; }
    const T& operator[](uint32_t index) const { return m_items[index]; }

    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    uint32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count >= N; }

    /// Makes room at the position for one element by moving it and every later element up by one;
    /// answers the position (its old content stays until overwritten), or null when the vector is
    /// full or the position lies outside [begin(), end()].
    T* OpenGapAt(T* position)
    {
        if (m_count >= N || position < begin() || position > end())
        {
            return nullptr;
        }
        for (T* item = end(); item != position; --item)
        {
            *item = *(item - 1);
        }
        ++m_count;
        return position;
    }

private:
    T* EraseAt(T* position, bool clearVacated)
    {
        if (position < begin() || position >= end())
        {
            return nullptr;
        }
        T* const last = end() - 1;
        for (T* item = position; item != last; ++item)
        {
            *item = *(item + 1);
        }
        if (clearVacated)
        {
            *last = T{};
        }
        --m_count;
        return position;
    }

    T m_items[N] = {};
    uint32_t m_count = 0;
};
