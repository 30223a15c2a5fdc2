/*
 * Keeps 16-bit indices in one of two places, chosen by usage at construction. A dynamic buffer
 * lives in a byte vector and gets no device buffer; other usages get a managed device buffer from
 * CreateDeviceBuffer. Write goes to whichever of the two the buffer has.
 */
#include "render/device/IndexBuffer.h"

#include "platform/graphics/DeviceIndexBuffer.h"
#include "platform/graphics/GraphicsFormats.h"
#include "platform/graphics/GraphicsResourceFactory.h"

#include <algorithm>
#include <cstring>

GpuIndexBuffer::GpuIndexBuffer(const IndexBufferDesc& desc) : m_size(desc.m_size), m_desc(desc)
{
    if (desc.m_usage != EIndexBufferUsage_Dynamic)
        return;
    // 16-bit indices are read from the copy in place: keep it whole indices long and aligned.
    m_shadow.assign(desc.m_size, 0);
    if (desc.m_initialData != nullptr)
        std::memcpy(m_shadow.data(), desc.m_initialData, std::min(desc.m_initialLength, desc.m_size));
    // The data has been copied, so the caller's pointer is dropped. Other usages keep it, and the
    // memory must stay valid until CreateDeviceBuffer has read it.
    m_desc.m_initialData = nullptr;
    m_desc.m_initialLength = 0;
}

GpuIndexBuffer::~GpuIndexBuffer()
{
    ReleaseDeviceBuffer();
}

bool GpuIndexBuffer::CreateDeviceBuffer(GraphicsResourceFactory& factory)
{
    // Dropping the old buffer first lets a repeated call replace it without leaking a reference.
    ReleaseDeviceBuffer();
    if (IsDynamic())
        return true;
    if (factory.CreateIndexBuffer(m_size, EUsage_WriteOnly, EFormat_Index16, EPool_Managed, m_buffer) < 0)
        return false;
    // The copy is cut to the buffer: 80 initial bytes for a size of 64 copy 64.
    const uint32_t length = m_desc.m_initialData != nullptr ? std::min(m_desc.m_initialLength, m_size) : 0;
    if (length != 0)
    {
        void* locked = nullptr;
        if (m_buffer->Lock(0, length, locked, ELockFlags_None) >= 0 && locked != nullptr)
        {
            std::memcpy(locked, m_desc.m_initialData, length);
            m_buffer->Unlock();
        }
    }
    return true;
}

void GpuIndexBuffer::ReleaseDeviceBuffer()
{
    if (m_buffer != nullptr)
    {
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

void GpuIndexBuffer::Write(const void* data, uint32_t offset, uint32_t length)
{
    // The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 plus length 0x20 would
    // be 0x10 in 32 bits and seem to fit.
    if (data == nullptr || length == 0 || uint64_t(offset) + length > m_size)
        return;
    if (IsDynamic())
    {
        std::memcpy(m_shadow.data() + offset, data, length);
        return;
    }
    if (m_buffer == nullptr)
        return;
    void* locked = nullptr;
    if (m_buffer->Lock(offset, length, locked, ELockFlags_None) < 0 || locked == nullptr)
        return;
    std::memcpy(locked, data, length);
    m_buffer->Unlock();
}

const uint16_t* GpuIndexBuffer::GetShadowIndices() const
{
    return m_shadow.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_shadow.data());
}
