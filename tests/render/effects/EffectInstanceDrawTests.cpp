/*
 * Checks which vertices and counts DrawGeometry sends to the device when geometry comes from
 * buffer memory. The fixture fills a vertex buffer with a recognisable byte pattern and an index
 * buffer with three quads. Each test describes a piece of that geometry, draws it, and then reads
 * the call log and the bytes copied into the dynamic vertex ring. The log is emptied once the
 * buffers exist, so it holds the draw's own calls.
 */
#include "tests/render/effects/binders/BinderTestsFixture.h"

#include "platform/null/NullDeviceVertexBuffer.h"
#include "render/device/DynamicRing.h"
#include "render/effects/EffectInstance.h"
#include "render/effects/GeometryRecord.h"
#include "render/device/IndexBuffer.h"
#include "render/core/RenderTweakables.h"
#include "render/device/VertexBuffer.h"

#include <numeric>

namespace
{
constexpr uint32_t kStride = 24;
constexpr uint32_t kVertices = 12;

/// Twelve vertices (three quads) in buffer memory and the quad index pattern over them.
class DrawGeometryTest : public EffectTest
{
protected:
    DrawGeometryTest()
    {
        m_vertexBytes.resize(kVertices * kStride);
        // The 12 * 24 = 288 bytes count up from 1 and wrap after 255. Vertices still differ:
        // vertex 0 starts with 1, vertex 10 with 241 and vertex 11 with 9, so a copy from the
        // wrong vertex is noticed.
        std::iota(m_vertexBytes.begin(), m_vertexBytes.end(), uint8_t(1));
        VertexBufferDesc vertices;
        vertices.m_usage = EVertexBufferUsage_ShadowOnly;
        vertices.m_size = uint32_t(m_vertexBytes.size());
        vertices.m_initialData = m_vertexBytes.data();
        vertices.m_initialLength = vertices.m_size;
        vertices.m_sourceStride = kStride;
        m_vertexBuffer = Pools().CreateVertexBufferHandle(vertices);

        // Six indices make one quad of four vertices, so quad n starts at index 6n and uses
        // vertices 4n to 4n + 3.
        const uint16_t pattern[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
        IndexBufferDesc indices;
        indices.m_usage = EIndexBufferUsage_Dynamic;
        indices.m_size = sizeof(pattern);
        indices.m_initialData = pattern;
        indices.m_initialLength = sizeof(pattern);
        m_indexBuffer = Pools().CreateIndexBufferHandle(indices);
        UseDrawUpCalls(false);
        Log().Clear();
    }
    ~DrawGeometryTest() override
    {
        // The switch lives in a process-wide table, so it is turned off again even when the test
        // body stopped early.
        UseDrawUpCalls(false);
        Pools().DestroyVertexBuffer(m_vertexBuffer);
        Pools().DestroyIndexBuffer(m_indexBuffer);
    }

    static void UseDrawUpCalls(bool on)
    {
        RendererTweakableTable::Instance().SetValue(ERendererTweakable_UseDrawUpCalls, on ? 1 : 0);
    }

    // Describes a run of triangles, two to a quad. The index range fields stay zero, and a test
    // that depends on them fills them in.
    GeometryRecord Quads(uint32_t startIndex, uint32_t primitives)
    {
        GeometryRecord geometry{};
        geometry.m_primitiveType = EPrimitiveType_TriangleList;
        geometry.m_startIndex = startIndex;
        geometry.m_primitiveCount = primitives;
        geometry.m_drawKind = EGeometryDrawKind_IndexedFromMemory;
        geometry.m_vertexBuffer = m_vertexBuffer;
        geometry.m_indexBuffer = m_indexBuffer;
        return geometry;
    }

    /// The vertex bytes the ring holds for the last draw through it.
    std::vector<uint8_t> RingVertices(uint32_t count)
    {
        const RecordedCall bind = Log().Filter(EGraphicsCall_SetStreamSource).front();
        const auto* ring = dynamic_cast<NullDeviceVertexBuffer*>(DynamicBufferRings::Instance().GetVertexRing());
        // The third word of the stream binding is used as the byte offset into the ring, and count
        // vertices of 24 bytes are copied out from there.
        const std::span<const uint8_t> bytes = ring->GetBytes().subspan(bind.Word(2), count * kStride);
        return {bytes.begin(), bytes.end()};
    }

    std::vector<uint8_t> m_vertexBytes;
    PoolHandle m_vertexBuffer = kNoHandle;
    PoolHandle m_indexBuffer = kNoHandle;
};

TEST_F(DrawGeometryTest, QuadsFromMemoryDrawTheirOwnVerticesWithThePatternsStart)
{
    RenderPacket& packet = Packet(0);
    // Start index 6 with two triangles is the quad 4 to 7, so just bytes 96 to 191 of the buffer
    // should reach the ring.
    DrawGeometry(packet, Quads(6, 2));   // the second quad
    const std::vector<RecordedCall> draws = Log().Filter(EGraphicsCall_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Word(3), 4u) << "four vertices";
    EXPECT_EQ(draws[0].Word(5), 2u) << "two triangles";
    EXPECT_EQ(RingVertices(4), std::vector<uint8_t>(m_vertexBytes.begin() + 4 * kStride, m_vertexBytes.begin() + 8 * kStride));
}

TEST_F(DrawGeometryTest, WithDrawUpCallsTheIndicesStartAtTheStartIndexOverTheirVertexRange)
{
    UseDrawUpCalls(true);
    GeometryRecord geometry = Quads(6, 2);
    // In this mode the range comes from the record: 4 + 4 = 8 vertices, copied from vertex 0 so
    // that indices 4 to 7 keep their meaning.
    geometry.m_minIndex = 4;
    geometry.m_vertexCount = 4;
    DrawGeometry(Packet(0), geometry);
    const std::vector<RecordedCall> draws = Log().Filter(EGraphicsCall_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Word(3), 8u) << "vertices up to the highest the indices may name";
    EXPECT_EQ(RingVertices(8), std::vector<uint8_t>(m_vertexBytes.begin(), m_vertexBytes.begin() + 8 * kStride));
}

TEST_F(DrawGeometryTest, MemoryPacketsDrawNonIndexedFromTheOffsetVertices)
{
    RenderPacket& packet = Packet(0);
    packet.m_kind = ERenderPacketKind_Sprite;
    GeometryRecord geometry = Quads(0, 1);
    geometry.m_drawKind = EGeometryDrawKind_FromBuffer;
    geometry.m_minIndex = 2;
    // Both offsets add up: 2 + 3 makes vertex 5 the first, and one triangle takes vertices 5 to 7,
    // which are bytes 120 to 191.
    geometry.m_baseVertex = 3;
    DrawGeometry(packet, geometry);
    const std::vector<RecordedCall> draws = Log().Filter(EGraphicsCall_DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(RingVertices(3), std::vector<uint8_t>(m_vertexBytes.begin() + 5 * kStride, m_vertexBytes.begin() + 8 * kStride));
}

TEST_F(DrawGeometryTest, GeometryOutsideTheBufferMemoryDrawsNothing)
{
    RenderPacket& packet = Packet(0);
    DrawGeometry(packet, Quads(18, 1));            // vertices 12-13: beyond the twelve
    // Eight triangles are four quads and need 16 vertices, while the buffer holds 12.
    DrawGeometry(packet, Quads(0, 8));             // four quads: more than the memory holds
    packet.m_kind = ERenderPacketKind_Sprite;
    GeometryRecord geometry = Quads(0, 1);
    geometry.m_drawKind = EGeometryDrawKind_FromBuffer;
    // The triangle would need vertices 10 to 12, and the last one in the buffer is 11.
    geometry.m_baseVertex = 10;                     // three vertices from vertex 10
    DrawGeometry(packet, geometry);
    geometry.m_vertexBuffer = kNoHandle;
    // The base goes back to zero so that the missing buffer is the only thing left to stop this
    // draw.
    geometry.m_baseVertex = 0;
    DrawGeometry(packet, geometry);
    // Indexed and plain draws are added together because the four attempts use both kinds of call.
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawIndexedPrimitive) + Log().Count(EGraphicsCall_DrawPrimitive), 0u);
}
} // namespace
