#include "vehicles/VehiclePool.h"

#include <algorithm>
#include <cstring>
#include <new>

bool VehiclePool::Initialise(size_t elementSize)
{
    Release();
    m_hint = 0;
    if (m_count == 0)
        return true;
    // Elements keep 16-byte alignment: each takes whole blocks.
    m_elementSize = (elementSize + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    m_storeSize = m_elementSize * m_count + kBlockBytes;
    m_store = new (std::align_val_t{kBlockBytes}, std::nothrow) uint8_t[m_storeSize];
    m_used = new (std::nothrow) uint8_t[m_count];
    if (m_store == nullptr || m_used == nullptr)
    {
        Release();
        return false;
    }
    std::memset(m_used, 0, m_count);
    return true;
}

void* VehiclePool::Allocate()
{
    if (m_store == nullptr)
        return nullptr;
    for (uint32_t i = m_hint; i < m_count; ++i)
    {
        if (m_used[i] == 0)
        {
            m_used[i] = 1;
            m_hint = i + 1;
            return m_store + i * m_elementSize;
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
    const uint32_t index = uint32_t((static_cast<const uint8_t*>(address) - m_store) / m_elementSize);
    m_used[index] = 0;
    m_hint = std::min(m_hint, index);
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
        ::operator delete[](m_store, std::align_val_t{kBlockBytes});
    delete[] m_used;
    m_store = nullptr;
    m_used = nullptr;
    m_storeSize = 0;
}
