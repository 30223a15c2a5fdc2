#pragma once

#include "render/device/RenderDeviceListener.h"

#include "platform/graphics/GraphicsDrawTypes.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

class DeviceIndexBuffer;
class DeviceVertexBuffer;
class GraphicsDevice;

/// The two rings through which all immediate geometry reaches the device: one dynamic vertex
/// buffer and one dynamic 16-bit index buffer of 1 MiB each. Writes are appended without waiting
/// for the device (no-overwrite locks); a write that does not fit in the rest of a ring starts it
/// over with a discard lock, as does the first write after the rings are made. The rings live in
/// device memory: they are made with the device and after every reset, and released at a loss
/// and at shutdown (as the device's Rings listener). One per process; main thread only.
class DynamicBufferRings : public RenderDeviceListener
{
public:
    static constexpr uint32_t kRingBytes = 0x100000;   ///< 1 MiB per ring
    static constexpr uint32_t kIndexBytes = 2;

    static DynamicBufferRings& Instance();

    DynamicBufferRings() = default;
    ~DynamicBufferRings() override;
    DynamicBufferRings(const DynamicBufferRings&) = delete;
    DynamicBufferRings& operator=(const DynamicBufferRings&) = delete;

    /// Makes both rings on the device (releasing any old ones); false when either cannot be made.
    [[nodiscard]] bool CreateRings(GraphicsDevice& device);
    void ReleaseRings();

    /// Copies the vertices into the vertex ring; answers the ring (null when nothing was written:
    /// no ring, no vertices, more than a ring holds, or a failed lock) and the byte offset.
    DeviceVertexBuffer* WriteVertices(const void* vertices, uint32_t vertexCount, uint32_t stride, uint32_t& offset);
    /// Copies 16-bit indices into the index ring; as WriteVertices.
    DeviceIndexBuffer* WriteIndices(const uint16_t* indices, uint32_t indexCount, uint32_t& offset);

    /// Draws vertices from memory through the vertex ring, leaving stream 0 and the index buffer
    /// bound as they were. Answers 0 without drawing while the device is lost or nothing could
    /// be written, else the draw's result.
    DeviceResult DrawPrimitiveUP(EPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t vertexCount, uint32_t stride);
    /// As DrawPrimitiveUP with 16-bit indices from memory through the index ring.
    DeviceResult DrawIndexedPrimitiveUP(EPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                        uint32_t vertexCount, uint32_t stride, const uint16_t* indices,
                                        uint32_t indexCount);

    /// Released at a loss and shutdown; made on the device at creation and after a reset.
    void OnDeviceLost() override { ReleaseRings(); }
    void OnDeviceReset() override;

    DeviceVertexBuffer* GetVertexRing() const { return m_vertexRing.m_vertices; }
    DeviceIndexBuffer* GetIndexRing() const { return m_indexRing.m_indices; }
    uint32_t GetVertexOffset() const { return m_vertexRing.m_offset; }
    uint32_t GetIndexOffset() const { return m_indexRing.m_offset; }

private:
    /// A ring's write position and whether its next write starts it over.
    struct Ring
    {
        DeviceVertexBuffer* m_vertices = nullptr;
        DeviceIndexBuffer* m_indices = nullptr;
        uint32_t m_offset = 0;       ///< bytes
        bool m_discardNext = true;
    };

    template <typename Buffer>
    static bool Append(Buffer* buffer, Ring& ring, const void* data, uint32_t bytes, uint32_t& offset);
    /// Binds the vertex ring to stream 0 (and the index ring when given), draws, and puts the
    /// saved bindings back.
    template <typename Draw>
    DeviceResult DrawThroughRings(DeviceVertexBuffer* vertices, uint32_t vertexOffset, uint32_t stride,
                                  DeviceIndexBuffer* indices, Draw&& draw);

    GraphicsDevice* m_device = nullptr;   ///< the device the rings were made on
    Ring m_vertexRing;
    Ring m_indexRing;
};
