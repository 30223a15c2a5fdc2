/*
 * Passes locks and unlocks on to the staging bytes and logs each attempt, refused ones included.
 */
#include "platform/null/NullDeviceIndexBuffer.h"

NullDeviceIndexBuffer::NullDeviceIndexBuffer(std::shared_ptr<NullGraphicsShared> shared, uint32_t bytes,
                                             uint32_t usage, EFormat format, EPool pool)
    : NullGraphicsObject(std::move(shared), true), m_staging(bytes), m_usage(usage), m_format(format), m_pool(pool)
{
}

DeviceResult NullDeviceIndexBuffer::Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags)
{
    const DeviceResult result = m_staging.Lock(offset, bytes, data, flags);
    // Logged after the lock because the record needs its result; a bytes of 0 is logged as 0, not
    // as the length it resolves to.
    Log().Record(EGraphicsCall_Lock, GetObjectId(), {double(offset), double(bytes), double(flags)}, result);
    return result;
}

DeviceResult NullDeviceIndexBuffer::Unlock()
{
    const DeviceResult result = m_staging.Unlock();
    Log().Record(EGraphicsCall_Unlock, GetObjectId(), {}, result);
    return result;
}
