/*
 * Checks how a builder container hands out ranges of one vertex buffer, takes particle records
 * into them and describes the draws that read them back. The fixture names, loads and equips a
 * builder; a test then adds ranges, calls CreateBuffers to size the storage, uploads records and
 * asks for draw ranges, in that order. Uploaded bytes are read from the buffer's shadow and
 * compared with what the same writer puts into a plain vector, so the tests pin where data lands,
 * not how a vertex is encoded. The last test walks the path with steps left out.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "render/resources/BuilderContainer.h"
#include "render/core/RendererState.h"
#include "render/device/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kBuilderId = 2971;
// The id fills the upper half of a handle and the range's index the lower half, so kHandle0 | 1
// names the second range added.
constexpr uint32_t kHandle0 = uint32_t(kBuilderId) << 16;
constexpr size_t kVertex = BuilderContainer::kVertexBytes;

SpriteParticleRecord Sprite(float x)
{
    // The x passed in is all that differs between two of these sprites; it lets the byte
    // comparisons notice records stored in another order or place.
    SpriteParticleRecord record{};
    record.m_centre = {x, 2.0f, 3.0f, 0.0f};
    record.m_width = 1.0f;
    record.m_height = 2.0f;
    record.m_endWidth = 3.0f;
    record.m_endHeight = 4.0f;
    record.m_startColour = {1.0f, 0.5f, 0.25f, 1.0f};
    record.m_endColour = {0.0f, 0.0f, 0.0f, 0.0f};
    record.m_startTime = 1.0f;
    record.m_endTime = 3.0f;
    return record;
}

LineParticleRecord Line(float x)
{
    LineParticleRecord record{};
    record.m_position = {x, 0.0f, 0.0f, 0.0f};
    record.m_colour1 = {1.0f, 1.0f, 1.0f, 1.0f};
    record.m_colour2 = {0.0f, 0.0f, 0.0f, 1.0f};
    record.m_time1 = 0.5f;
    record.m_time2 = 1.5f;
    record.m_width = 0.25f;
    return record;
}

class BuilderContainerTest : public GpuDeviceTest
{
protected:
    /// A builder as its resource makes it: registered and ready under kBuilderId, with its writer.
    BuilderContainerTest()
    {
        // The id goes in before Load so that the container is registered under it; handles are
        // built from this id.
        m_builder.RequestId(kBuilderId, kBuilderId);
        EXPECT_TRUE(m_builder.Load(nullptr, 0, true, 2, -1, -1)) << "the builder's buffers are made";
        m_builder.CreateTextureSet(1);
    }

    /// The bytes of `vertices` vertices from vertex `first` of the builder's buffer.
    std::vector<uint8_t> Stored(uint32_t first, uint32_t vertices)
    {
        GpuVertexBuffer* const buffer = Pools().GetVertexBuffer(m_builder.GetVertexBuffer());
        // A missing buffer or a range past its end gives an empty vector, so the comparison with
        // Expected fails instead of reading beyond the shadow.
        if (buffer == nullptr || buffer->GetShadow().size() < size_t(first + vertices) * kVertex)
            return {};
        const uint8_t* const from = buffer->GetShadow().data() + size_t(first) * kVertex;
        return std::vector<uint8_t>(from, from + size_t(vertices) * kVertex);
    }
    /// What the writer makes of the records, for comparison.
    template <typename Record>
    std::vector<uint8_t> Expected(const std::vector<Record>& records)
    {
        // Two sprites need 2 * 4 * kVertex bytes here. The first primitive fixes the kind of
        // record, so a test adds one before it calls this.
        std::vector<uint8_t> out(records.size() * m_builder.GetWriter()->GetVerticesPerElement() * kVertex);
        m_builder.GetWriter()->Write(uint32_t(records.size()), records.data(), out.data());
        return out;
    }

    // Declared before the builder, which is constructed with it: members are made in this order
    // and destroyed in reverse, so the state outlives the builder.
    RendererState m_state;
    BuilderContainer m_builder{m_state};
};
} // namespace

TEST_F(BuilderContainerTest, SpritesTakeRangesByHandleAndUploadIntoTheirOwnRange)
{
    ASSERT_NE(m_builder.GetWriter(), nullptr);
    EXPECT_EQ(m_builder.GetHandleKey(), BufferContainer::kSharedHandleKey);
    EXPECT_EQ(m_state.GetContainer(kHandle0), &m_builder);

    EXPECT_EQ(m_builder.AddPrimitive({7, 3, EParticleKind_Sprite}), kHandle0);
    EXPECT_EQ(m_builder.GetTopology(), uint32_t(EBufferTopology_QuadList));
    EXPECT_EQ(m_builder.AddPrimitive({8, 2, EParticleKind_Line}), BuilderContainer::kNoPrimitive)
        << "the first primitive fixed the kind";
    // The refused line primitive used up no index, so this range is number 1 and not 2.
    EXPECT_EQ(m_builder.AddPrimitive({9, 2, EParticleKind_Sprite}), kHandle0 | 1);
    EXPECT_EQ(m_builder.GetTopology(), uint32_t(EBufferTopology_QuadList));

    ASSERT_TRUE(m_builder.CreateBuffers());
    // Three and two sprites at four vertices each make 20, and at six indices each make 30; the
    // refused lines add nothing.
    EXPECT_EQ(m_builder.GetElementCount(), 20u);
    EXPECT_EQ(m_builder.GetStride(), kVertex);
    EXPECT_EQ(m_builder.GetIndexCount(), 30u);
    GpuVertexBuffer* const buffer = Pools().GetVertexBuffer(m_builder.GetVertexBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetFormatId(), 8u);
    EXPECT_EQ(m_state.GetContainer(kHandle0), &m_builder) << "still registered after sizing";

    // The second range starts at vertex 12; a list's starting element moves the write along.
    const std::vector<SpriteParticleRecord> two = {Sprite(1.0f), Sprite(2.0f)};
    EXPECT_EQ(m_builder.Upload(kHandle0 | 1, {2, two.data()}), 8u);
    EXPECT_EQ(Stored(12, 8), Expected(two));
    // Starting at element 1 skips four vertices, so the two sprites fill vertices 4 to 11, right
    // up to the second range at 12.
    EXPECT_EQ(m_builder.Upload(kHandle0, {2, two.data()}, 1), 8u);
    EXPECT_EQ(Stored(4, 8), Expected(two));
    // Records past a range are not written into the next one.
    const std::vector<SpriteParticleRecord> spill = {Sprite(5.0f), Sprite(6.0f)};
    // The range holds three sprites, so from element 2 there is room for one: 4 of the 8 vertices
    // are written and the answer says so.
    EXPECT_EQ(m_builder.Upload(kHandle0, {2, spill.data()}, 2), 4u);
    EXPECT_EQ(Stored(8, 4), Expected(std::vector<SpriteParticleRecord>{spill[0]}));
    EXPECT_EQ(Stored(12, 8), Expected(two));
    EXPECT_EQ(m_builder.Upload(kHandle0, {1, spill.data()}, 3), 0u);
    EXPECT_EQ(m_builder.Upload(kHandle0 | 2, {1, spill.data()}), 0u) << "no such range";
    const std::vector<LineParticleRecord> lines = {Line(1.0f)};
    EXPECT_EQ(m_builder.Upload(kHandle0, {1, lines.data()}), 0u) << "records of the other kind";

    // The second range draws six indices a sprite from its place in the quad pattern.
    GeometryRecord draw{};
    // Five sprites are asked for but the range holds two, so the draw is cut to 8 vertices and 4
    // triangles. It starts at index 18, past the six indices of each of the first range's three
    // sprites.
    ASSERT_TRUE(m_builder.GetPrimitiveDrawRange(kHandle0 | 1, 5, draw));
    // The unary plus hands the macro a temporary value, so no reference is bound to the record's
    // field itself.
    EXPECT_EQ(+draw.m_drawKind, uint32_t(EGeometryDrawKind_IndexedFromBuffers));
    EXPECT_EQ(+draw.m_primitiveType, uint32_t(EPrimitiveType_TriangleList));
    EXPECT_EQ(+draw.m_minIndex, 12u);
    EXPECT_EQ(+draw.m_vertexCount, 8u);
    EXPECT_EQ(+draw.m_startIndex, 18u);
    EXPECT_EQ(+draw.m_primitiveCount, 4u);
    EXPECT_EQ(+draw.m_indexBuffer, m_builder.GetIndexBuffer());
    EXPECT_FALSE(m_builder.GetPrimitiveDrawRange(kHandle0 | 2, 1, draw));
    // A range added once the buffers are made lies past them: it neither draws nor takes uploads.
    ASSERT_EQ(m_builder.AddPrimitive({10, 1, EParticleKind_Sprite}), kHandle0 | 2);
    EXPECT_FALSE(m_builder.GetPrimitiveDrawRange(kHandle0 | 2, 1, draw));
    EXPECT_EQ(m_builder.Upload(kHandle0 | 2, {1, spill.data()}), 0u);
}

TEST_F(BuilderContainerTest, LinesDrawAsALineListWithoutIndices)
{
    EXPECT_EQ(m_builder.AddPrimitive({1, 4, EParticleKind_Line}), kHandle0);
    EXPECT_EQ(m_builder.AddPrimitive({2, 3, EParticleKind_Line}), kHandle0 | 1);
    EXPECT_EQ(m_builder.GetTopology(), uint32_t(EBufferTopology_LineList));
    ASSERT_TRUE(m_builder.CreateBuffers());
    // A line takes two vertices: (4 + 3) * 2 = 14.
    EXPECT_EQ(m_builder.GetElementCount(), 14u);
    EXPECT_EQ(m_builder.GetIndexBuffer(), kNoHandle);

    const std::vector<LineParticleRecord> lines = {Line(1.0f), Line(2.0f)};
    // The second range starts at vertex 8 and element 1 moves two vertices on, hence vertex 10
    // below.
    EXPECT_EQ(m_builder.Upload(kHandle0 | 1, {2, lines.data()}, 1), 4u);
    EXPECT_EQ(Stored(10, 4), Expected(lines));

    GeometryRecord draw{};
    ASSERT_TRUE(m_builder.GetPrimitiveDrawRange(kHandle0 | 1, 3, draw));
    EXPECT_EQ(+draw.m_drawKind, uint32_t(EGeometryDrawKind_FromBuffer));
    EXPECT_EQ(+draw.m_primitiveType, uint32_t(EPrimitiveType_LineList));
    // With no indices to offset, the range's place is given as the base vertex: four lines of two
    // vertices come before it.
    EXPECT_EQ(+draw.m_baseVertex, 8);
    EXPECT_EQ(+draw.m_primitiveCount, 3u);
}

TEST_F(BuilderContainerTest, NothingIsBuiltWithoutWriterRangesOrBuffers)
{
    const std::vector<SpriteParticleRecord> one = {Sprite(1.0f)};
    EXPECT_FALSE(m_builder.CreateBuffers()) << "no primitive yet";
    EXPECT_EQ(m_builder.AddPrimitive({1, 2, EParticleKind_None}), BuilderContainer::kNoPrimitive);
    // The refused kind above neither took an index nor fixed the builder's kind, so a sprite range
    // can still be the first.
    ASSERT_EQ(m_builder.AddPrimitive({1, 2, EParticleKind_Sprite}), kHandle0);
    EXPECT_EQ(m_builder.Upload(kHandle0, {1, one.data()}), 0u) << "buffers not made yet";
    GeometryRecord draw{};
    EXPECT_FALSE(m_builder.GetPrimitiveDrawRange(kHandle0, 1, draw));

    m_builder.DeleteBuilder();
    EXPECT_EQ(m_builder.AddPrimitive({1, 2, EParticleKind_Sprite}), BuilderContainer::kNoPrimitive);
    // The sprite range added earlier does not help: once the builder is deleted there is nothing
    // to size buffers for.
    EXPECT_FALSE(m_builder.CreateBuffers());

    BuilderContainer unnamed(m_state);
    // Set up like the fixture's builder but without RequestId, so the container has no id to put
    // into a handle.
    unnamed.CreateTextureSet(1);
    EXPECT_EQ(unnamed.AddPrimitive({1, 2, EParticleKind_Sprite}), BuilderContainer::kNoPrimitive)
        << "a handle needs the container's id";
}
