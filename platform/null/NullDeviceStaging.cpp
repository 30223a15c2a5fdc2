/*
 * Checks lock ranges and counts nested locks, each needing its own Unlock.
 */
#include "platform/null/NullDeviceStaging.h"

#include "platform/graphics/GraphicsFormats.h"

#include <algorithm>

DeviceResult NullDeviceStaging::Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags)
{
    data = nullptr;
    // The inner test keeps the subtraction from wrapping past the end. In 64 bytes, offset 16 with
    // bytes 0 gives 48; offset 64 is refused.
    const uint64_t length = bytes == 0 ? (offset <= m_bytes.size() ? m_bytes.size() - offset : 0) : bytes;
    if (offset >= m_bytes.size() || !Contains(offset, length))
        return kDeviceInvalidCall;
    if ((flags & ELockFlags_Discard) != 0)
        std::fill(m_bytes.begin(), m_bytes.end(), kDiscardedByte);
    ++m_lockCount;
    data = m_bytes.data() + offset;
    return kDeviceOk;
}

DeviceResult NullDeviceStaging::Unlock()
{
    if (m_lockCount == 0)
        return kDeviceInvalidCall;
    --m_lockCount;
    return kDeviceOk;
}
