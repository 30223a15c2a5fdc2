/*
 * Describes the byte layouts of the renderer's vertex formats and passes them to the render state
 * cache. Each layout is a constant element array that kFormats pairs with its stride; the two
 * getters look a format up by id, and RegisterVertexDeclarations walks the id range and hands each
 * element list on. The arrays have static storage, so a returned span stays valid for the whole
 * run.
 */
#include "render/device/VertexDeclarations.h"

#include "render/device/RenderStateCache.h"

namespace
{
constexpr VertexElement Element(uint16_t offset, EDeclType type, EDeclUsage usage, uint8_t usageIndex = 0)
{
    return VertexElement{0, offset, type, EDeclMethod_Default, usage, usageIndex};
}

constexpr VertexElement kStaticElements[] = {
    Element(0, EDeclType_Float3, EDeclUsage_Position),  Element(12, EDeclType_Float3, EDeclUsage_Normal),
    Element(24, EDeclType_Float2, EDeclUsage_TexCoord), Element(32, EDeclType_Float3, EDeclUsage_Tangent),
    Element(44, EDeclType_Float3, EDeclUsage_Binormal), Element(56, EDeclType_Colour, EDeclUsage_Colour),
};

constexpr VertexElement kScreenElements[] = {
    Element(0, EDeclType_Float3, EDeclUsage_Position),
    Element(12, EDeclType_Colour, EDeclUsage_Colour),
    Element(16, EDeclType_Float2, EDeclUsage_TexCoord),
};

// The static layout with the bone indices where its colour would be and the blend weights after
// them; the weights are the colour word made from the packed weights when the model is loaded.
constexpr VertexElement kSkinnedElements[] = {
    Element(0, EDeclType_Float3, EDeclUsage_Position),     Element(12, EDeclType_Float3, EDeclUsage_Normal),
    Element(24, EDeclType_Float2, EDeclUsage_TexCoord),    Element(32, EDeclType_Float3, EDeclUsage_Tangent),
    Element(44, EDeclType_Float3, EDeclUsage_Binormal),    Element(56, EDeclType_UByte4, EDeclUsage_BlendIndices),
    Element(60, EDeclType_Colour, EDeclUsage_BlendWeight),
};

// Two position and normal pairs share one vertex, told apart by usage index 0 and 1. The single
// float at 56 travels under the tangent usage and ends the vertex at 60 bytes.
constexpr VertexElement kMorphingElements[] = {
    Element(0, EDeclType_Float3, EDeclUsage_Position),   Element(12, EDeclType_Float3, EDeclUsage_Normal),
    Element(24, EDeclType_Float2, EDeclUsage_TexCoord),  Element(32, EDeclType_Float3, EDeclUsage_Position, 1),
    Element(44, EDeclType_Float3, EDeclUsage_Normal, 1), Element(56, EDeclType_Float1, EDeclUsage_Tangent),
};

// Offsets and usage indices run in different orders here: position 1 opens the vertex, while
// position 0 comes last, at 68, and its 12 bytes end the vertex at 80.
constexpr VertexElement kParticleElements[] = {
    Element(0, EDeclType_Float3, EDeclUsage_Position, 1),  Element(12, EDeclType_Float3, EDeclUsage_TexCoord, 1),
    Element(24, EDeclType_Float3, EDeclUsage_TexCoord, 2), Element(36, EDeclType_Colour, EDeclUsage_Colour, 0),
    Element(40, EDeclType_Colour, EDeclUsage_Colour, 1),   Element(44, EDeclType_Float2, EDeclUsage_Position, 2),
    Element(52, EDeclType_Float2, EDeclUsage_TexCoord, 3), Element(60, EDeclType_Float2, EDeclUsage_TexCoord, 0),
    Element(68, EDeclType_Float3, EDeclUsage_Position, 0),
};

struct VertexFormat
{
    std::span<const VertexElement> m_elements;
    uint32_t m_stride;
};

// Indexed by format id minus kFirstVertexFormatId, so the order must follow the ids: id 6 gives
// index 2, the skinned layout. A stride is written by hand and has to change with its elements.
constexpr VertexFormat kFormats[] = {
    {kStaticElements, 60},   {kScreenElements, 24},   {kSkinnedElements, 64},
    {kMorphingElements, 60}, {kParticleElements, 80},
};
}

std::span<const VertexElement> GetVertexFormatElements(uint32_t formatId)
{
    // Also keeps the subtraction below from wrapping: id 3 less 4 would be a huge unsigned index.
    if (formatId < kFirstVertexFormatId || formatId > kLastVertexFormatId)
        return {};
    return kFormats[formatId - kFirstVertexFormatId].m_elements;
}

uint32_t GetVertexFormatStride(uint32_t formatId)
{
    if (formatId < kFirstVertexFormatId || formatId > kLastVertexFormatId)
        return 0;
    return kFormats[formatId - kFirstVertexFormatId].m_stride;
}

uint32_t RegisterVertexDeclarations(RenderStateCache& cache)
{
    uint32_t made = 0;
    for (uint32_t formatId = kFirstVertexFormatId; formatId <= kLastVertexFormatId; ++formatId)
    {
        // A declaration that cannot be made does not stop the others; it only lowers the count.
        if (cache.CreateVertexDeclaration(formatId, GetVertexFormatElements(formatId)))
            ++made;
    }
    return made;
}
