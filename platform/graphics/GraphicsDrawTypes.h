#pragma once

#include <cstdint>

// Primitive types, vertex declarations, clears and queries, in the device's own numbers (the
// geometry records store primitive types, the vertex format tables store declaration codes).

enum EPrimitiveType : uint32_t
{
    EPrimitiveType_PointList = 1,
    EPrimitiveType_LineList = 2,
    EPrimitiveType_LineStrip = 3,
    EPrimitiveType_TriangleList = 4,
    EPrimitiveType_TriangleStrip = 5,
    EPrimitiveType_TriangleFan = 6,
};

/// Vertices (or indices) a draw of `primitiveCount` primitives of the type reads; 0 for an
/// unknown type.
uint32_t GetPrimitiveVertexCount(EPrimitiveType type, uint32_t primitiveCount);

/// What a vertex element means to the shader.
enum EDeclUsage : uint8_t
{
    EDeclUsage_Position = 0,
    EDeclUsage_BlendWeight = 1,
    EDeclUsage_BlendIndices = 2,
    EDeclUsage_Normal = 3,
    EDeclUsage_PointSize = 4,
    EDeclUsage_TexCoord = 5,
    EDeclUsage_Tangent = 6,
    EDeclUsage_Binormal = 7,
    EDeclUsage_PositionT = 9,
    EDeclUsage_Colour = 10,
    EDeclUsage_Fog = 11,
    EDeclUsage_Depth = 12,
};

/// How a vertex element is stored.
enum EDeclType : uint8_t
{
    EDeclType_Float1 = 0,
    EDeclType_Float2 = 1,
    EDeclType_Float3 = 2,
    EDeclType_Float4 = 3,
    EDeclType_Colour = 4,      ///< 4 bytes B, G, R, A, read as normalised (r, g, b, a)
    EDeclType_UByte4 = 5,      ///< 4 unsigned bytes, not normalised
    EDeclType_Short2 = 6,
    EDeclType_Short4 = 7,
    EDeclType_UByte4N = 8,     ///< 4 unsigned bytes, normalised
    EDeclType_Short2N = 9,
    EDeclType_Short4N = 10,
    EDeclType_UShort2N = 11,
    EDeclType_UShort4N = 12,
    EDeclType_Float16x2 = 15,
    EDeclType_Float16x4 = 16,
    EDeclType_Unused = 17,     ///< only in the end marker
};

/// Bytes one element of the type takes in a vertex; 0 for Unused and unknown codes.
uint32_t GetDeclTypeBytes(EDeclType type);

enum EDeclMethod : uint8_t
{
    EDeclMethod_Default = 0,
};

/// One element of a vertex declaration.
struct VertexElement
{
    uint16_t m_stream = 0;
    uint16_t m_offset = 0;                       ///< bytes from the vertex start
    EDeclType m_type = EDeclType_Float3;
    EDeclMethod m_method = EDeclMethod_Default;
    EDeclUsage m_usage = EDeclUsage_Position;
    uint8_t m_usageIndex = 0;

    /// The marker that may end an element list (stream 0xFF, type Unused).
    static constexpr VertexElement End()
    {
        return VertexElement{kEndStream, 0, EDeclType_Unused, EDeclMethod_Default, EDeclUsage_Position, 0};
    }
    constexpr bool IsEnd() const { return m_stream == kEndStream; }
    static constexpr uint16_t kEndStream = 0xFF;

    friend constexpr bool operator==(const VertexElement&, const VertexElement&) = default;
};

/// Bits of a Clear: which buffers of the current targets are cleared.
enum EClearFlags : uint32_t
{
    EClearFlags_Target = 1,
    EClearFlags_ZBuffer = 2,
    EClearFlags_Stencil = 4,
};

/// The two ends of a query's bracket.
enum EQueryIssue : uint32_t
{
    EQueryIssue_End = 1,
    EQueryIssue_Begin = 2,
};
