#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/GraphicsFormats.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

/// A buffer of vertices on the device. Writes go through Lock/Unlock on a staging copy.
class DeviceVertexBuffer : public DeviceObject
{
public:
    /// Locks `bytes` bytes from `offset` (0 bytes at offset 0: the whole buffer) and points `data`
    /// at them. ELockFlags: Discard gives up the old contents (the locked bytes are undefined),
    /// NoOverwrite promises not to touch bytes the device may still draw from. InvalidCall for a
    /// range outside the buffer (data is then null).
    virtual DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags) = 0;
    /// Ends the lock; what was written reaches the device.
    virtual DeviceResult Unlock() = 0;
    /// Size in bytes.
    virtual uint32_t GetSize() const = 0;
    /// EUsage bits it was made with.
    virtual uint32_t GetUsage() const = 0;
    virtual EPool GetPool() const = 0;
};
