/*
 * Tests the container that keeps dynamic geometry in one vertex buffer shared out among submodels.
 * Create sizes the buffers, Write appends elements to the range of the submodel named in the
 * handle, and GetDrawRange turns what has been written so far into a draw, or fails while that is
 * too little for one primitive. Static helpers supply the primitive counts and the quad index
 * pattern that those draws rely on, and are tested first. The device tests share a RendererState,
 * where a loaded container can be found by its handle.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RendererState.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct TopologyCase
{
    uint32_t m_topology;
    uint32_t m_elements;
    uint32_t m_type;
    uint32_t m_primitives;
};

class BufferTopologyTest : public testing::TestWithParam<TopologyCase>
{
};

TEST_P(BufferTopologyTest, GivesTypeAndPrimitiveCount)
{
    const TopologyCase& c = GetParam();
    EXPECT_EQ(BufferContainer::PrimitiveType(c.m_topology), c.m_type);
    EXPECT_EQ(BufferContainer::PrimitiveCount(c.m_topology, c.m_elements), c.m_primitives);
}

// Topology 0 needs two elements before its first primitive (7 give 5) and topology 1 needs one (7
// give 6). Lists divide and drop the remainder: 7 by three gives 2, 7 by two gives 3, and 20 quad
// corners give 10 triangles. Too few elements give 0 instead of wrapping below zero, and
// topologies 2 and 77 fall back to type 4 with nothing to draw.
INSTANTIATE_TEST_SUITE_P(Topologies, BufferTopologyTest,
                         testing::Values(TopologyCase{0, 7, 5, 5}, TopologyCase{0, 1, 5, 0}, TopologyCase{1, 7, 3, 6},
                                         TopologyCase{1, 0, 3, 0}, TopologyCase{3, 7, 4, 2}, TopologyCase{4, 20, 4, 10},
                                         TopologyCase{5, 7, 2, 3}, TopologyCase{2, 9, 4, 0}, TopologyCase{77, 9, 4, 0}),
                         [](const testing::TestParamInfo<TopologyCase>& entry) {
                             // All four numbers go into the name because the topology alone
                             // repeats, and GoogleTest needs distinct names.
                             return TestNames::Join("Topology", entry.param.m_topology, "Elements",
                                                    entry.param.m_elements, "Type", entry.param.m_type, "Primitives",
                                                    entry.param.m_primitives);
                         });

TEST(BufferContainerPattern, FiveQuadsMakeThirtyIndices)
{
    // Quad n uses corners 4n, 4n+1, 4n+2 and then 4n+3, 4n+2, 4n+1, two triangles that share the
    // edge between the middle corners. Quad 1 is therefore 4, 5, 6, 7, 6, 5.
    const std::vector<uint16_t> expected = {0,  1,  2,  3,  2,  1,  4,  5,  6,  7,  6,  5,  8,  9,  10,
                                            11, 10, 9,  12, 13, 14, 15, 14, 13, 16, 17, 18, 19, 18, 17};
    EXPECT_EQ(BufferContainer::QuadIndices(5), expected);
}

class BufferContainerTest : public GpuDeviceTest
{
protected:
    /// A 48-byte dynamic vertex.
    struct DynamicVertex
    {
        float m_position[3];
        float m_normal[3];
        float m_uv[2];
        float m_colour[4];
    };
    // Write reads its source as raw memory, so this struct must match the size the container
    // expects: 12 floats of 4 bytes.
    static_assert(sizeof(DynamicVertex) == BufferContainer::kDynamicVertexBytes);

    // Outlives the containers, which are locals of the tests and are constructed on it.
    RendererState m_state;
};

TEST_F(BufferContainerTest, AQuadListDrawsThroughItsQuadPattern)
{
    BufferContainer container(m_state);
    // Twenty corners of 24 bytes need 480 bytes of vertices. They form five quads of six 16-bit
    // indices, hence 30 indices in 60 bytes.
    ASSERT_TRUE(container.Create({0x0801, 1, 20, EBufferTopology_QuadList, BufferContainer::kSharedHandleKey}, 24, 5, true));
    EXPECT_EQ(container.GetIndexCount(), 30u);
    GpuIndexBuffer* indices = Pools().GetIndexBuffer(container.GetIndexBuffer());
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->GetSize(), 60u);
    GpuVertexBuffer* vertices = Pools().GetVertexBuffer(container.GetVertexBuffer());
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->GetSize(), 480u);

    EXPECT_TRUE(container.Load(nullptr, 0, true, 1, -1, -1));
    // A handle carries the container id in its upper sixteen bits and the submodel in the lower
    // ones, so id 0x0801 is found at 0x08010000.
    EXPECT_EQ(m_state.GetContainer(0x08010000u), &container);
    EXPECT_TRUE(container.IsReady());

    GeometryRecord draw;
    EXPECT_FALSE(container.GetDrawRange(0, draw));   // nothing written yet
    std::vector<uint8_t> quads(20 * 24, 0x11);
    EXPECT_EQ(container.Write({20, quads.data(), 0x08010000u}), 20u);
    ASSERT_TRUE(container.GetDrawRange(0, draw));
    // The unary plus passes a promoted copy, so the macro does not bind a reference to the
    // record's field and a byte prints as a number.
    EXPECT_EQ(+draw.m_primitiveType, uint32_t(EPrimitiveType_TriangleList));
    EXPECT_EQ(+draw.m_primitiveCount, 10u);
    EXPECT_EQ(+draw.m_indexBuffer, container.GetIndexBuffer());
    EXPECT_EQ(+draw.m_drawKind, uint8_t(EGeometryDrawKind_IndexedFromBuffers));
    // Starting at element 8 skips two quads, which is 12 indices, and leaves three quads or 6
    // triangles.
    ASSERT_TRUE(container.GetDrawRangeFrom(8, draw));
    EXPECT_EQ(+draw.m_primitiveCount, 6u);
    EXPECT_EQ(+draw.m_startIndex, 12u);

    // The range is full: more elements are not written.
    EXPECT_EQ(container.Write({4, quads.data(), 0x08010000u}), 0u);
    // Reset takes a full handle, while GetWritePosition and GetDrawRange take the bare submodel
    // index.
    container.Reset(0x08010000u);
    EXPECT_FALSE(container.GetDrawRange(0, draw));
    EXPECT_EQ(container.GetWritePosition(0), 0u);

    // Unloading also takes the container out of the state, so its handle stops resolving.
    EXPECT_TRUE(container.Unload(false));
    EXPECT_EQ(m_state.GetContainer(0x08010000u), nullptr);
    EXPECT_EQ(Pools().GetVertexBuffer(0), nullptr);
}

TEST_F(BufferContainerTest, DynamicVerticesAreConvertedForFormatFour)
{
    BufferContainer container(m_state);
    // The element count given to Create is the total: 8 elements over 2 submodels leave 4 for
    // each, and 8 times 60 bytes makes the 480 checked below.
    ASSERT_TRUE(container.Create({0x0900, 2, 8, EBufferTopology_TriangleList, 0}, 60, 4, false));
    EXPECT_EQ(container.GetIndexBuffer(), kNoHandle);
    const DynamicVertex vertices[2] = {{{1, 2, 3}, {0, 1, 0}, {0.5f, 0.25f}, {1.0f, 0.5f, 0.0f, 0.25f}},
                                       {{4, 5, 6}, {0, 0, 1}, {1, 1}, {1.5f, -0.5f, 0.002f, 1.0f}}};
    // Submodel 1 owns elements 4-7.
    EXPECT_EQ(container.Write({2, vertices, 0x09000001u}), 2u);
    EXPECT_EQ(container.GetWritePosition(1), 2u);
    const std::vector<uint8_t>& shadow = Pools().GetVertexBuffer(container.GetVertexBuffer())->GetShadow();
    ASSERT_EQ(shadow.size(), 480u);
    // Submodel 1 starts at element 4. In the 60-byte vertex the position is at 0, the texture
    // coordinates at 24, the tangent at 32, the binormal at 44 and the colour at 56.
    const uint8_t* first = shadow.data() + 4 * 60;
    float position[3];
    std::memcpy(position, first, sizeof(position));
    EXPECT_EQ(position[2], 3.0f);
    float uv[2];
    std::memcpy(uv, first + 24, sizeof(uv));
    EXPECT_EQ(uv[1], 0.25f);
    // The 48-byte source has no tangent or binormal, so Write has to fill them in itself.
    float tangent[3];
    float binormal[3];
    std::memcpy(tangent, first + 32, sizeof(tangent));
    std::memcpy(binormal, first + 44, sizeof(binormal));
    EXPECT_EQ(tangent[0], 1.0f);
    EXPECT_EQ(tangent[1], 0.0f);
    EXPECT_EQ(binormal[0], 1.0f);
    uint32_t colour = 0;
    std::memcpy(&colour, first + 56, sizeof(colour));
    // Bytes blue, green, red, alpha, as the vertex colour is read: (1, 0.5, 0, 0.25) is 0x40FF8000.
    EXPECT_EQ(colour, 0x40FF8000u);
    std::memcpy(&colour, first + 60 + 56, sizeof(colour));
    // Red 1.5 clamps to 0xFF and green -0.5 to 0. Blue 0.002 times 255 is 0.51, which is rounded
    // to 1 and not cut to 0.
    EXPECT_EQ(colour, 0xFFFF0001u); // out-of-range channels clamp

    GeometryRecord draw;
    // Submodel 0 was never written; each submodel counts its own elements.
    ASSERT_FALSE(container.GetDrawRange(0, draw));
    ASSERT_FALSE(container.GetDrawRange(1, draw));   // two vertices make no triangle
    // Appends behind the first two vertices, which completes a triangle.
    EXPECT_EQ(container.Write({1, vertices, 0x09000001u}), 1u);
    ASSERT_TRUE(container.GetDrawRange(1, draw));
    // Drawing starts at the submodel's first element, 1 times 4.
    EXPECT_EQ(+draw.m_baseVertex, 4);
    EXPECT_EQ(+draw.m_primitiveCount, 1u);
    EXPECT_EQ(+draw.m_drawKind, uint8_t(EGeometryDrawKind_FromBuffer));

    // As a line list the same three vertices make one line.
    container.SetTopology(EBufferTopology_LineList);
    ASSERT_TRUE(container.GetDrawRange(1, draw));
    EXPECT_EQ(+draw.m_primitiveType, uint32_t(EPrimitiveType_LineList));
    EXPECT_EQ(+draw.m_primitiveCount, 1u);
}

TEST_F(BufferContainerTest, UnsizableContainersAreRefused)
{
    // In order: no submodels, a stride of zero, a size past 32 bits (0x10000000 times 80 is
    // 0x500000000, whose low 32 bits are zero), and 70000 quad corners, more than the 65536 that
    // 16-bit indices can reach.
    BufferContainer container(m_state);
    EXPECT_FALSE(container.Create({1, 0, 8, 3, 0}, 60, 4, false));
    EXPECT_FALSE(container.Create({1, 1, 8, 3, 0}, 0, 4, false));
    EXPECT_FALSE(container.Create({1, 1, 0x10000000, 3, 0}, 80, 8, false));
    EXPECT_FALSE(container.Create({1, 1, 70000, EBufferTopology_QuadList, 0}, 24, 5, true));
    // A refused Create must not leave a vertex buffer behind in the pool.
    EXPECT_EQ(Pools().GetVertexBufferPool().GetLiveCount(), 0);
}
}
