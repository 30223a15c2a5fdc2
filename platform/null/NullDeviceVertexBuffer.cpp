/*
 * Runs vertex buffer locks through the staging bytes and logs every attempt with its result.
 */
#include "platform/null/NullDeviceVertexBuffer.h"

NullDeviceVertexBuffer::NullDeviceVertexBuffer(std::shared_ptr<NullGraphicsShared> shared, uint32_t bytes,
                                               uint32_t usage, EPool pool)
    : NullGraphicsObject(std::move(shared), true), m_staging(bytes), m_usage(usage), m_pool(pool)
{
}

DeviceResult NullDeviceVertexBuffer::Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags)
{
    // On failure data comes back null and the lock count is unchanged, yet the call is still
    // recorded below with the offset, size and flags as asked.
    const DeviceResult result = m_staging.Lock(offset, bytes, data, flags);
    Log().Record(EGraphicsCall_Lock, GetObjectId(), {double(offset), double(bytes), double(flags)}, result);
    return result;
}

DeviceResult NullDeviceVertexBuffer::Unlock()
{
    const DeviceResult result = m_staging.Unlock();
    Log().Record(EGraphicsCall_Unlock, GetObjectId(), {}, result);
    return result;
}
