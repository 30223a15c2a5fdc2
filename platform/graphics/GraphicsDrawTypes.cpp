/*
 * Turns primitive and element type codes into the vertex and byte counts that a draw or a vertex
 * layout takes up, answering 0 for unknown codes.
 */
#include "platform/graphics/GraphicsDrawTypes.h"

uint32_t GetPrimitiveVertexCount(EPrimitiveType type, uint32_t primitiveCount)
{
    switch (type)
    {
    case EPrimitiveType_PointList: return primitiveCount;
    case EPrimitiveType_LineList: return primitiveCount * 2;
    // Each line after the first reuses the previous end point, so 5 lines read 6 vertices. The
    // zero test keeps an empty strip from counting that extra vertex.
    case EPrimitiveType_LineStrip: return primitiveCount == 0 ? 0 : primitiveCount + 1;
    case EPrimitiveType_TriangleList: return primitiveCount * 3;
    case EPrimitiveType_TriangleStrip:
    case EPrimitiveType_TriangleFan: return primitiveCount == 0 ? 0 : primitiveCount + 2;
    default: return 0;
    }
}

uint32_t GetDeclTypeBytes(EDeclType type)
{
    switch (type)
    {
    case EDeclType_Float1: return 4;
    case EDeclType_Float2: return 8;
    case EDeclType_Float3: return 12;
    case EDeclType_Float4: return 16;
    case EDeclType_Colour:
    case EDeclType_UByte4:
    case EDeclType_Short2:
    case EDeclType_UByte4N:
    case EDeclType_Short2N:
    case EDeclType_UShort2N:
    case EDeclType_Float16x2: return 4;
    case EDeclType_Short4:
    case EDeclType_Short4N:
    case EDeclType_UShort4N:
    case EDeclType_Float16x4: return 8;
    default: return 0;
    }
}
