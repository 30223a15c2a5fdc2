/*
 * Checks the vertex format tables without a device: the elements of each format must fill its
 * stride exactly, and the layouts that other code packs by hand must keep their offsets and types.
 */
#include "render/device/VertexDeclarations.h"

#include <gtest/gtest.h>

namespace
{
TEST(VertexDeclarationsTest, EachFormatEndsAtItsStrideOnStreamZero)
{
    // Listed in order of format id starting at the first one, so a new format needs its stride
    // added here.
    const uint32_t strides[] = {60, 24, 64, 60, 80};
    for (uint32_t id = kFirstVertexFormatId; id <= kLastVertexFormatId; ++id)
    {
        EXPECT_EQ(GetVertexFormatStride(id), strides[id - kFirstVertexFormatId]);
        uint32_t end = 0;
        for (const VertexElement& element : GetVertexFormatElements(id))
        {
            EXPECT_EQ(element.m_stream, 0u);
            // Takes the furthest end, so the order of elements does not matter. In format 5 the
            // last element starts at 16 and has 8 bytes, which gives 24.
            end = std::max(end, element.m_offset + GetDeclTypeBytes(element.m_type));
        }
        EXPECT_EQ(end, GetVertexFormatStride(id)) << "format " << id;
    }
    EXPECT_TRUE(GetVertexFormatElements(3).empty());
    EXPECT_TRUE(GetVertexFormatElements(9).empty());
    EXPECT_EQ(GetVertexFormatStride(0), 0u);
}

TEST(VertexDeclarationsTest, TheScreenVertexIsPositionColourAndOneTextureCoordinate)
{
    const std::span<const VertexElement> elements = GetVertexFormatElements(5);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0], (VertexElement{0, 0, EDeclType_Float3, EDeclMethod_Default, EDeclUsage_Position, 0}));
    EXPECT_EQ(elements[1], (VertexElement{0, 12, EDeclType_Colour, EDeclMethod_Default, EDeclUsage_Colour, 0}));
    EXPECT_EQ(elements[2], (VertexElement{0, 16, EDeclType_Float2, EDeclMethod_Default, EDeclUsage_TexCoord, 0}));
}

TEST(VertexDeclarationsTest, SkinnedVerticesCarryBoneIndicesAndWeightsAfterTheStaticLayout)
{
    const std::span<const VertexElement> elements = GetVertexFormatElements(6);
    ASSERT_GE(elements.size(), 2u);
    // Four index bytes at 56 and one colour word at 60 end at the stride of 64.
    EXPECT_EQ(elements[elements.size() - 2],
              (VertexElement{0, 56, EDeclType_UByte4, EDeclMethod_Default, EDeclUsage_BlendIndices, 0}));
    EXPECT_EQ(elements.back(),
              (VertexElement{0, 60, EDeclType_Colour, EDeclMethod_Default, EDeclUsage_BlendWeight, 0}));
}
}
