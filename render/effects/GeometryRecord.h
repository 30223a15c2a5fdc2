#pragma once

#include "render/device/HandlePool.h"

#include "platform/graphics/GraphicsDrawTypes.h"

#include <cstdint>

/// Where a draw's vertices and indices come from.
enum EGeometryDrawKind : uint8_t
{
    EGeometryDrawKind_IndexedFromBuffers = 0,   ///< DrawIndexedPrimitive on the bound buffers
    EGeometryDrawKind_FromBuffer = 1,           ///< DrawPrimitive on the bound vertex buffer
    EGeometryDrawKind_IndexedFromMemory = 2,    ///< indices and vertices read from the buffer objects' memory
    EGeometryDrawKind_FromMemory = 3,           ///< vertices read from the vertex-buffer object's memory
};

#pragma pack(push, 1)
/// One draw call's geometry, made during submission from the frame arena and read by the
/// executors. Packed: many thousands of these are made a frame. Read the fields by value.
struct GeometryRecord
{
    uint32_t m_primitiveType;   ///< EPrimitiveType
    int32_t m_baseVertex;       ///< base vertex index, or the start vertex of a non-indexed draw
    uint32_t m_minIndex;
    uint32_t m_vertexCount;
    uint32_t m_startIndex;
    uint32_t m_primitiveCount;
    uint8_t m_drawKind;         ///< EGeometryDrawKind; any other value draws nothing
    PoolHandle m_vertexBuffer;
    PoolHandle m_indexBuffer;
    uint8_t m_spare;
};
#pragma pack(pop)
static_assert(sizeof(GeometryRecord) == 34, "a geometry record is 34 packed bytes");
