/*
 * Hands out raw elements from a single allocation, tracking each with a byte flag. The count must
 * be set before Initialise; afterwards Allocate and Free share the flags and the hint. No
 * constructor or destructor runs here, so object lifetime is the caller's work.
 */
#include "vehicles/VehiclePool.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAMSOL_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TAMSOL_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TAMSOL_POOL_POISON(address, size) ((void)(address), (void)(size))
#define TAMSOL_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Under the address sanitizer a free element is poisoned, so that a vehicle object used after it
// went back to its pool is reported like any other use after free.

bool VehiclePool::Initialise(size_t elementSize)
{
    Release();
    m_hint = 0;
    if (m_count == 0)
        return true;
    // Elements keep 16-byte alignment: each takes whole blocks.
    m_elementSize = (elementSize + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    // For 20-byte objects the element size becomes 32, and 32 of them take 32 * 32 + 16 = 1040
    // bytes.
    m_storeSize = m_elementSize * m_count + kBlockBytes;
    m_store = new (std::align_val_t{kBlockBytes}, std::nothrow) uint8_t[m_storeSize];
    m_used = new (std::nothrow) uint8_t[m_count];
    // One allocation may have succeeded without the other; Release copes with either pointer being
    // null.
    if (m_store == nullptr || m_used == nullptr)
    {
        Release();
        return false;
    }
    std::memset(m_used, 0, m_count);
    TAMSOL_POOL_POISON(m_store, m_storeSize);
    return true;
}

void* VehiclePool::Allocate()
{
    if (m_store == nullptr)
        return nullptr;
    // Elements below the hint are all in use, so the scan can skip them without missing a free
    // one.
    for (uint32_t i = m_hint; i < m_count; ++i)
    {
        if (m_used[i] == 0)
        {
            m_used[i] = 1;
            m_hint = i + 1;
            uint8_t* const element = m_store + i * m_elementSize;
            TAMSOL_POOL_UNPOISON(element, m_elementSize);
            return element;
        }
    }
    return nullptr;
}

bool VehiclePool::Contains(const void* address) const
{
    const auto* const at = static_cast<const uint8_t*>(address);
    return m_store != nullptr && at >= m_store && at < m_store + m_elementSize * m_count;
}

bool VehiclePool::Free(const void* address)
{
    if (!Contains(address))
        return false;
    // The division rounds down, so an address inside an element finds it too: offset 40 with
    // 32-byte elements gives index 1.
    const uint32_t index = uint32_t((static_cast<const uint8_t*>(address) - m_store) / m_elementSize);
    m_used[index] = 0;
    // Lowering the hint keeps the rule that nothing below it is free; otherwise Allocate would
    // never reach this element again.
    m_hint = std::min(m_hint, index);
    TAMSOL_POOL_POISON(m_store + index * m_elementSize, m_elementSize);
    return true;
}

bool VehiclePool::IsFull() const
{
    return m_store == nullptr || m_count == 0 || CountFree() == 0;
}

uint32_t VehiclePool::CountFree() const
{
    if (m_used == nullptr)
        return 0;
    return uint32_t(std::count(m_used, m_used + m_count, uint8_t(0)));
}

void VehiclePool::Release()
{
    if (m_store != nullptr)
    {
        // The heap may reuse this memory, so the poison has to be lifted before it is given back.
        TAMSOL_POOL_UNPOISON(m_store, m_storeSize);
        ::operator delete[](m_store, std::align_val_t{kBlockBytes});
    }
    delete[] m_used;
    // The element count is left as it is, because Initialise calls Release first and then reads
    // it.
    m_store = nullptr;
    m_used = nullptr;
    m_storeSize = 0;
}
