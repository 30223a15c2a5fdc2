/*
 * Draws geometry held in ordinary memory by copying it into two reusable device buffers. The draw
 * calls write vertices, and indices if there are some, through Append, then DrawThroughRings binds
 * the rings, issues the draw and restores the previous bindings. CreateRings must have run before
 * anything can be written; ReleaseRings clears the buffers and the device pointer, after which
 * draws return kDeviceOk without drawing.
 */
#include "render/device/DynamicRing.h"

#include "render/device/RenderDevice.h"

#include "platform/graphics/GraphicsDevice.h"

#include <cstring>

DynamicBufferRings& DynamicBufferRings::Instance()
{
    static DynamicBufferRings s_rings;
    return s_rings;
}

DynamicBufferRings::~DynamicBufferRings()
{
    ReleaseRings();
}

bool DynamicBufferRings::CreateRings(GraphicsDevice& device)
{
    ReleaseRings();
    GraphicsResourceFactory& factory = device.GetResourceFactory();
    const uint32_t usage = EUsage_Dynamic | EUsage_WriteOnly;
    // Both buffers are attempted even if the first fails. A ring that was made stays usable when
    // the result is false, since each write checks only its own buffer.
    const bool madeVertices =
        factory.CreateVertexBuffer(kRingBytes, usage, EPool_Default, m_vertexRing.m_vertices) >= 0;
    const bool madeIndices =
        factory.CreateIndexBuffer(kRingBytes, usage, EFormat_Index16, EPool_Default, m_indexRing.m_indices) >= 0;
    m_vertexRing.m_offset = 0;
    m_vertexRing.m_discardNext = true;
    m_indexRing.m_offset = 0;
    m_indexRing.m_discardNext = true;
    m_device = &device;
    return madeVertices && madeIndices;
}

void DynamicBufferRings::ReleaseRings()
{
    if (m_vertexRing.m_vertices != nullptr)
        m_vertexRing.m_vertices->Release();
    if (m_indexRing.m_indices != nullptr)
        m_indexRing.m_indices->Release();
    // A fresh Ring has null buffers, offset 0 and m_discardNext set, so no stale pointer or
    // position outlives the release.
    m_vertexRing = Ring{};
    m_indexRing = Ring{};
    m_device = nullptr;
}

void DynamicBufferRings::OnDeviceReset()
{
    // Rings that could not be made refuse every write until the next reset.
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice())
        static_cast<void>(CreateRings(*device));
}

template <typename Buffer>
bool DynamicBufferRings::Append(Buffer* buffer, Ring& ring, const void* data, uint32_t bytes, uint32_t& offset)
{
    // A single write larger than a ring cannot be placed anywhere in it.
    if (buffer == nullptr || data == nullptr || bytes == 0 || bytes > kRingBytes)
        return false;
    // No-overwrite promises the device that bytes already handed out stay unchanged, which holds
    // because m_offset only moves forward between discards.
    uint32_t flags = ELockFlags_NoOverwrite;
    // The sum is taken in 64 bits, and an exact fit is allowed: at offset 0xFFE00, 0x200 bytes end
    // at 0x100000 and are appended, while 0x201 bytes start the ring over at 0.
    if (uint64_t(ring.m_offset) + bytes > kRingBytes || ring.m_discardNext)
    {
        flags = ELockFlags_Discard;
        ring.m_offset = 0;
        ring.m_discardNext = false;
    }
    void* locked = nullptr;
    if (buffer->Lock(ring.m_offset, bytes, locked, flags) < 0 || locked == nullptr)
        return false;
    std::memcpy(locked, data, bytes);
    buffer->Unlock();
    // The caller gets the start of this write, so it must be stored before m_offset moves past the
    // data.
    offset = ring.m_offset;
    ring.m_offset += bytes;
    return true;
}

DeviceVertexBuffer* DynamicBufferRings::WriteVertices(const void* vertices, uint32_t vertexCount, uint32_t stride,
                                                      uint32_t& offset)
{
    // The 64-bit product is checked against the ring size before it is narrowed. 65,536 vertices
    // of 65,536 bytes would otherwise wrap to 0 in 32 bits.
    const uint64_t bytes = uint64_t(vertexCount) * stride;
    if (bytes > kRingBytes || !Append(m_vertexRing.m_vertices, m_vertexRing, vertices, uint32_t(bytes), offset))
        return nullptr;
    return m_vertexRing.m_vertices;
}

DeviceIndexBuffer* DynamicBufferRings::WriteIndices(const uint16_t* indices, uint32_t indexCount, uint32_t& offset)
{
    const uint64_t bytes = uint64_t(indexCount) * kIndexBytes;
    if (bytes > kRingBytes || !Append(m_indexRing.m_indices, m_indexRing, indices, uint32_t(bytes), offset))
        return nullptr;
    return m_indexRing.m_indices;
}

template <typename Draw>
DeviceResult DynamicBufferRings::DrawThroughRings(DeviceVertexBuffer* vertices, uint32_t vertexOffset, uint32_t stride,
                                                  DeviceIndexBuffer* indices, Draw&& draw)
{
    // m_device is used without a check, so callers must have ruled out null first, as both draw
    // methods do.
    GraphicsDrawContext& context = m_device->GetDrawContext();
    DeviceVertexBuffer* savedVertices = nullptr;
    uint32_t savedOffset = 0;
    uint32_t savedStride = 0;
    DeviceIndexBuffer* savedIndices = nullptr;
    // The bindings read here come with references that are given up by the Release calls at the
    // end. Those references keep the saved buffers alive while the rings take their place.
    context.GetStreamSource(0, savedVertices, savedOffset, savedStride);
    context.GetIndices(savedIndices);

    context.SetStreamSource(0, vertices, vertexOffset, stride);
    // A draw without indices leaves the bound index buffer alone; setting it back afterwards
    // changes nothing.
    if (indices != nullptr)
        context.SetIndices(indices);
    const DeviceResult result = draw(context);

    // Restoring comes before the releases, and happens whether or not the draw succeeded.
    context.SetStreamSource(0, savedVertices, savedOffset, savedStride);
    context.SetIndices(savedIndices);
    if (savedVertices != nullptr)
        savedVertices->Release();
    if (savedIndices != nullptr)
        savedIndices->Release();
    return result;
}

DeviceResult DynamicBufferRings::DrawPrimitiveUP(EPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                                 uint32_t vertexCount, uint32_t stride)
{
    if (m_device == nullptr || GetRenderDevice().IsDeviceLost())
        return kDeviceOk;
    uint32_t offset = 0;
    DeviceVertexBuffer* const ring = WriteVertices(vertices, vertexCount, stride, offset);
    if (ring == nullptr)
        return kDeviceOk;
    // The start vertex is 0 because the ring offset is already part of the stream binding. That
    // offset is in bytes, so it need not be a multiple of the stride.
    return DrawThroughRings(ring, offset, stride, nullptr, [&](GraphicsDrawContext& context) {
        return context.DrawPrimitive(type, 0, primitiveCount);
    });
}

DeviceResult DynamicBufferRings::DrawIndexedPrimitiveUP(EPrimitiveType type, uint32_t primitiveCount,
                                                        const void* vertices, uint32_t vertexCount, uint32_t stride,
                                                        const uint16_t* indices, uint32_t indexCount)
{
    if (m_device == nullptr || GetRenderDevice().IsDeviceLost())
        return kDeviceOk;
    uint32_t vertexOffset = 0;
    DeviceVertexBuffer* const vertexRing = WriteVertices(vertices, vertexCount, stride, vertexOffset);
    if (vertexRing == nullptr)
        return kDeviceOk;
    uint32_t indexOffset = 0;
    DeviceIndexBuffer* const indexRing = WriteIndices(indices, indexCount, indexOffset);
    // The vertices are already in their ring at this point; their space stays used although
    // nothing is drawn.
    if (indexRing == nullptr)
        return kDeviceOk;
    return DrawThroughRings(vertexRing, vertexOffset, stride, indexRing, [&](GraphicsDrawContext& context) {
        // The start index counts indices, not bytes: byte offset 300 becomes 150. The division is
        // exact because each write to the index ring is a multiple of kIndexBytes.
        return context.DrawIndexedPrimitive(type, 0, 0, vertexCount, indexOffset / kIndexBytes, primitiveCount);
    });
}
