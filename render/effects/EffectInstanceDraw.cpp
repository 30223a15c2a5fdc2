#include "render/effects/EffectInstance.h"

#include "render/device/DynamicRing.h"
#include "render/effects/GeometryRecord.h"
#include "render/device/HandlePools.h"
#include "render/device/IndexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderTweakables.h"
#include "render/device/VertexBuffer.h"

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsDrawContext.h"

namespace
{
/// Vertices of a triangle strip of n triangles.
constexpr uint32_t kStripExtraVertices = 2;
/// Quads drawn from memory: six indices for every four vertices.
constexpr uint32_t kQuadIndicesPerTriangle = 3;
constexpr uint32_t kQuadVerticesPerTriangle = 2;

bool IsMemoryPacket(uint32_t kind)
{
    return kind == ERenderPacketKind_MemoryDraw3 || kind == ERenderPacketKind_MemoryDraw5 ||
           kind == ERenderPacketKind_Sprite;
}

bool UseDrawUpCalls()
{
    return RendererTweakableTable::Instance().GetValue(ERendererTweakable_UseDrawUpCalls) != 0;
}

/// The shadow memory of the geometry's buffers, with the bounds every read is checked against.
struct GeometryMemory
{
    const uint8_t* m_vertices = nullptr;
    uint32_t m_vertexBytes = 0;
    uint32_t m_stride = 0;
    const uint16_t* m_indices = nullptr;
    uint32_t m_indexCount = 0;

    /// The address of `count` vertices from vertex `first`; null when they lie outside the memory.
    const void* Vertices(uint64_t first, uint64_t count) const
    {
        if (m_vertices == nullptr || m_stride == 0 || (first + count) * m_stride > m_vertexBytes)
            return nullptr;
        return m_vertices + first * m_stride;
    }
    /// The address of `count` indices from index `first`; null when they lie outside the memory.
    const uint16_t* Indices(uint64_t first, uint64_t count) const
    {
        if (m_indices == nullptr || first + count > m_indexCount)
            return nullptr;
        return m_indices + first;
    }
};

GeometryMemory FindMemory(const GeometryRecord& geometry)
{
    GeometryMemory memory;
    const GpuHandlePools& pools = GpuHandlePools::Instance();
    if (const GpuVertexBuffer* const buffer = pools.GetVertexBuffer(geometry.m_vertexBuffer); buffer != nullptr)
    {
        memory.m_vertices = buffer->GetShadow().empty() ? nullptr : buffer->GetShadow().data();
        memory.m_vertexBytes = uint32_t(buffer->GetShadow().size());
        memory.m_stride = buffer->GetStride();
    }
    if (const GpuIndexBuffer* const buffer = pools.GetIndexBuffer(geometry.m_indexBuffer); buffer != nullptr)
    {
        memory.m_indices = buffer->GetShadowIndices();
        memory.m_indexCount = uint32_t(buffer->GetShadow().size() / sizeof(uint16_t));
    }
    return memory;
}

/// Indexed from memory: the vertices from `firstVertex` up to the highest the indices may name.
void DrawIndexedFromMemory(const GeometryMemory& memory, EPrimitiveType type, uint64_t firstVertex,
                           uint32_t vertexCount, uint64_t firstIndex, uint32_t indexCount, uint32_t primitiveCount)
{
    const void* const vertices = memory.Vertices(firstVertex, vertexCount);
    const uint16_t* const indices = memory.Indices(firstIndex, indexCount);
    if (vertices == nullptr || indices == nullptr)
        return;
    DynamicBufferRings::Instance().DrawIndexedPrimitiveUP(type, primitiveCount, vertices, vertexCount, memory.m_stride,
                                                          indices, indexCount);
}

void DrawFromMemory(const GeometryMemory& memory, EPrimitiveType type, uint64_t firstVertex, uint32_t primitiveCount)
{
    const uint32_t vertexCount = GetPrimitiveVertexCount(type, primitiveCount);
    const void* const vertices = memory.Vertices(firstVertex, vertexCount);
    if (vertices == nullptr || vertexCount == 0)
        return;
    DynamicBufferRings::Instance().DrawPrimitiveUP(type, primitiveCount, vertices, vertexCount, memory.m_stride);
}

/// The memory packet kinds: vertices always come from the vertex buffer's memory.
void DrawMemoryPacket(const GeometryRecord& geometry, EPrimitiveType type)
{
    const GeometryMemory memory = FindMemory(geometry);
    const uint32_t primitives = geometry.m_primitiveCount;
    if (geometry.m_drawKind == EGeometryDrawKind_IndexedFromBuffers)
    {
        // The indices name vertices from the start of the memory, within [min index, min + count).
        const uint32_t vertexCount = geometry.m_minIndex + geometry.m_vertexCount;
        DrawIndexedFromMemory(memory, type, 0, vertexCount, geometry.m_startIndex,
                              GetPrimitiveVertexCount(type, primitives), primitives);
        return;
    }
    const int64_t first = int64_t(geometry.m_minIndex) + geometry.m_baseVertex;
    if (first < 0)
        return;
    DrawFromMemory(memory, type, uint64_t(first), primitives);
}

/// Draw kind 2 on the buffer packet kinds.
void DrawIndexedFromBufferMemory(const GeometryRecord& geometry, EPrimitiveType type)
{
    const GeometryMemory memory = FindMemory(geometry);
    const uint32_t primitives = geometry.m_primitiveCount;
    if (geometry.m_baseVertex < 0)
        return;
    const uint64_t base = uint64_t(geometry.m_baseVertex);
    if (UseDrawUpCalls())
    {
        DrawIndexedFromMemory(memory, type, base, geometry.m_minIndex + geometry.m_vertexCount, geometry.m_startIndex,
                              GetPrimitiveVertexCount(type, primitives), primitives);
        return;
    }
    if (type == EPrimitiveType_TriangleStrip)
    {
        const uint32_t count = primitives + kStripExtraVertices;
        DrawIndexedFromMemory(memory, type, base, count, geometry.m_startIndex, count, primitives);
        return;
    }
    // The quad pattern: the indices from its start, the vertices moved on to the quads drawn.
    const uint64_t firstVertex = base + uint64_t(geometry.m_startIndex) * kQuadVerticesPerTriangle / kQuadIndicesPerTriangle;
    DrawIndexedFromMemory(memory, type, firstVertex, kQuadVerticesPerTriangle * primitives, 0,
                          kQuadIndicesPerTriangle * primitives, primitives);
}
} // namespace

void DrawGeometry(const RenderPacket& packet, const GeometryRecord& geometry)
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
        return;
    const auto type = EPrimitiveType(geometry.m_primitiveType);
    if (IsMemoryPacket(packet.m_kind))
    {
        DrawMemoryPacket(geometry, type);
        return;
    }
    GraphicsDrawContext& context = device->GetDrawContext();
    switch (geometry.m_drawKind)
    {
    case EGeometryDrawKind_IndexedFromBuffers:
        context.DrawIndexedPrimitive(type, geometry.m_baseVertex, geometry.m_minIndex, geometry.m_vertexCount,
                                     geometry.m_startIndex, geometry.m_primitiveCount);
        break;
    case EGeometryDrawKind_FromBuffer:
        context.DrawPrimitive(type, uint32_t(geometry.m_baseVertex), geometry.m_primitiveCount);
        break;
    case EGeometryDrawKind_IndexedFromMemory:
        DrawIndexedFromBufferMemory(geometry, type);
        break;
    case EGeometryDrawKind_FromMemory:
        DrawMemoryPacket(geometry, type);
        break;
    default:
        break;
    }
}
