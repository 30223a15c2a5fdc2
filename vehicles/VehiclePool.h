#pragma once

#include <cstddef>
#include <cstdint>

/// A fixed pool of equal elements in one 16-byte aligned store, with a used flag per element and
/// a first-free hint.
class VehiclePool
{
public:
    static constexpr size_t kBlockBytes = 16;

    VehiclePool() = default;
    ~VehiclePool() { Release(); }
    VehiclePool(const VehiclePool&) = delete;
    VehiclePool& operator=(const VehiclePool&) = delete;

    /// Fixes the element count; before Initialise.
    void SetCount(uint32_t count) { m_count = count; }
    /// Makes the store for elements of the size (whole 16-byte blocks plus one); a count of 0
    /// makes nothing. False when the store cannot be had.
    bool Initialise(size_t elementSize);
    /// The first free element from the hint on, marked used; null when none is free.
    void* Allocate();
    /// Frees the element that holds the address; false when the address is not in the store.
    bool Free(const void* address);
    /// Whether the address lies inside the store.
    bool Contains(const void* address) const;
    bool IsFull() const;
    uint32_t CountFree() const;
    uint32_t GetCount() const { return m_count; }
    size_t GetElementSize() const { return m_elementSize; }
    /// Frees the store and the flags.
    void Release();

private:
    uint8_t* m_store = nullptr;
    uint8_t* m_used = nullptr;
    uint32_t m_count = 0;
    size_t m_elementSize = 0;
    size_t m_storeSize = 0;
    uint32_t m_hint = 0;
};
