#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/GraphicsFormats.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

/// A buffer of indices on the device (Index16 is the only format the renderer uses). Writes go
/// through Lock/Unlock on a staging copy, with the lock rules of DeviceVertexBuffer.
class DeviceIndexBuffer : public DeviceObject
{
public:
    /// See DeviceVertexBuffer::Lock.
    virtual DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags) = 0;
    virtual DeviceResult Unlock() = 0;
    /// Size in bytes.
    virtual uint32_t GetSize() const = 0;
    virtual EFormat GetFormat() const = 0;
    virtual uint32_t GetUsage() const = 0;
    virtual EPool GetPool() const = 0;
};
