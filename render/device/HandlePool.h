#pragma once

#include <cstdint>
#include <cstdlib>

/// A small integer naming a pooled object: the index of its item. kNoHandle names nothing.
using PoolHandle = int32_t;
inline constexpr PoolHandle kNoHandle = -1;

/// A fixed array of items {object, auxiliary word} through which the renderer names its GPU
/// objects by small integers. Freed items form a chain through their auxiliary word, so the most
/// recently freed item is the next one reused; items never used come after that, in order.
template <typename T>
class HandlePool
{
public:
    struct Item
    {
        T* m_object;     ///< the object; may be null for a used item
        int32_t m_aux;   ///< the owner's word; for a free item, the next free item (kNoHandle ends the chain)
    };

    HandlePool() = default;
    HandlePool(const HandlePool&) = delete;
    HandlePool& operator=(const HandlePool&) = delete;
    ~HandlePool() { std::free(m_items); }

    /// Frees the old items and makes room for `capacity` empty ones; false (and an empty pool of
    /// capacity 0) when the memory cannot be had.
    bool Reserve(int32_t capacity)
    {
        std::free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_usedCount = 0;
        m_freeHead = kNoHandle;
        m_freeCount = 0;
        if (capacity <= 0)
            return capacity == 0;
        m_items = static_cast<Item*>(std::calloc(size_t(capacity), sizeof(Item)));
        if (m_items == nullptr)
            return false;
        m_capacity = capacity;
        return true;
    }

    /// Stores the object and answers its handle: the head of the free chain when there is one,
    /// else the next never-used item; kNoHandle when the pool is full.
    PoolHandle Add(T* object, int32_t aux)
    {
        PoolHandle handle = kNoHandle;
        if (m_freeHead != kNoHandle)
        {
            handle = m_freeHead;
            m_freeHead = m_items[handle].m_aux;
            --m_freeCount;
        }
        else if (m_usedCount < m_capacity)
        {
            handle = m_usedCount++;
        }
        else
        {
            return kNoHandle;
        }
        m_items[handle] = Item{object, aux};
        return handle;
    }

    /// The item becomes free and heads the free chain. Handles outside the pool and items already
    /// free are ignored, so that a double release can never hand one item to two owners.
    void Remove(PoolHandle handle)
    {
        if (!IsUsed(handle))
            return;
        m_items[handle] = Item{FreeMark(), m_freeHead};
        m_freeHead = handle;
        ++m_freeCount;
    }

    /// True for a handle that names no used item (free, never used, outside the pool, kNoHandle).
    bool IsFree(PoolHandle handle) const { return !IsUsed(handle); }

    /// The used item of a handle; null when the handle names none.
    Item* Get(PoolHandle handle) { return IsUsed(handle) ? &m_items[handle] : nullptr; }
    const Item* Get(PoolHandle handle) const { return IsUsed(handle) ? &m_items[handle] : nullptr; }

    /// The object of a handle; null when the handle names no used item.
    T* GetObject(PoolHandle handle) const { return IsUsed(handle) ? m_items[handle].m_object : nullptr; }

    /// Calls `visit(object)` for every used item whose object is not null, in handle order.
    template <typename Visit>
    void ForEachObject(Visit&& visit)
    {
        for (PoolHandle handle = 0; handle < m_usedCount; ++handle)
        {
            T* const object = m_items[handle].m_object;
            if (object != nullptr && object != FreeMark())
                visit(*object);
        }
    }

    /// The handle that holds the object; kNoHandle when no used item holds it.
    PoolHandle FindHandle(const T* object) const
    {
        if (object == nullptr)
            return kNoHandle;
        for (PoolHandle handle = 0; handle < m_usedCount; ++handle)
            if (m_items[handle].m_object == object)
                return handle;
        return kNoHandle;
    }

    int32_t GetCapacity() const { return m_capacity; }
    /// Items ever handed out, free ones included.
    int32_t GetUsedCount() const { return m_usedCount; }
    int32_t GetFreeCount() const { return m_freeCount; }
    /// Items holding an object now.
    int32_t GetLiveCount() const { return m_usedCount - m_freeCount; }

private:
    /// A free item's object word is all ones, a value no object can have.
    static T* FreeMark() { return reinterpret_cast<T*>(~uintptr_t(0)); }

    bool IsUsed(PoolHandle handle) const
    {
        return handle >= 0 && handle < m_usedCount && m_items[handle].m_object != FreeMark();
    }

    Item* m_items = nullptr;
    int32_t m_capacity = 0;
    int32_t m_usedCount = 0;         ///< items ever handed out
    PoolHandle m_freeHead = kNoHandle;
    int32_t m_freeCount = 0;
};
