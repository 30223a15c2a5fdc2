/*
 * Presents a GlBufferStorage as a device vertex buffer: locks, size and name come from the
 * storage, while usage and pool are only remembered for the caller.
 */
#pragma once

#include "platform/gl/GlBufferStorage.h"
#include "platform/graphics/DeviceVertexBuffer.h"
#include "platform/graphics/GraphicsFormats.h"

/// A vertex buffer of the OpenGL device (see GlBufferStorage for the locks).
class GlVertexBuffer final : public DeviceVertexBuffer
{
public:
    // Of the usage bits only EUsage_Dynamic reaches the storage, as a bool; the full value is kept
    // for GetUsage.
    GlVertexBuffer(std::shared_ptr<GlDeviceLink> link, uint32_t bytes, uint32_t usage, EPool pool)
        : m_storage(std::move(link), bytes, (usage & EUsage_Dynamic) != 0), m_usage(usage), m_pool(pool)
    {
    }

    DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags) override
    {
        return m_storage.Lock(offset, bytes, data, flags);
    }
    DeviceResult Unlock() override { return m_storage.Unlock(); }
    uint32_t GetSize() const override { return m_storage.GetSize(); }
    uint32_t GetUsage() const override { return m_usage; }
    EPool GetPool() const override { return m_pool; }

    uint32_t GetName() const { return m_storage.GetName(); }
    // The constructor returns no result, so the creator has to ask here before handing the buffer
    // out.
    bool IsValid() const { return m_storage.IsValid(); }

private:
    ~GlVertexBuffer() override = default;

    GlBufferStorage m_storage;
    uint32_t m_usage = 0;
    EPool m_pool = EPool_Default;
};
