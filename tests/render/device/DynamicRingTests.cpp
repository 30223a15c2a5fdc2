/*
 * Checks how vertices and indices are streamed through two shared dynamic buffers, by reading the
 * calls and bytes that the null graphics backend records. A write appends behind the previous one
 * with a no-overwrite lock, or starts again at offset 0 with a discard lock when it is the first,
 * when the ring is full or when the device was reset. Immediate draws are built on these writes:
 * they copy the data, bind the ring, draw, and put the caller's bindings back. Most tests clear
 * the log after their setup, so the expected calls are those of the step under test.
 */
#include "HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceIndexBuffer.h"
#include "platform/null/NullDeviceVertexBuffer.h"
#include "render/device/VertexDeclarations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
constexpr uint32_t kStride = 24;

class DynamicRingTest : public GpuDeviceTest
{
  protected:
    /// Draws need a vertex layout: the screen vertex of 24 bytes.
    DynamicRingTest()
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // here is reported and the test goes on.
        EXPECT_EQ(
            Device().GetResourceFactory().CreateVertexDeclaration(GetVertexFormatElements(5), m_declaration.Out()),
            kDeviceOk);
        Device().GetDrawContext().SetVertexDeclaration(m_declaration.Get());
        // Drops the setup calls, so that lock counts and flags start from an empty log.
        Log().Clear();
    }
    // Runs before m_declaration is released and before the base destructor counts live objects, so
    // the context no longer has the layout bound when its owner lets go.
    ~DynamicRingTest() override { Device().GetDrawContext().SetVertexDeclaration(nullptr); }

    DynamicBufferRings& Rings() { return DynamicBufferRings::Instance(); }

    static std::vector<uint8_t> Vertices(uint32_t count, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size_t(count) * kStride);
        // The values climb by one and wrap at 256, so two blocks with different seeds differ at
        // every position and a misplaced write shows up.
        std::iota(bytes.begin(), bytes.end(), seed);
        return bytes;
    }

    /// The flags of the ring's locks, in order.
    std::vector<uint32_t> LockFlags()
    {
        std::vector<uint32_t> flags;
        // Word 2 of a recorded lock holds its flags. Locks of both rings share the log, so a test
        // that writes to both sees them in call order.
        for (const RecordedCall& call : Log().Filter(EGraphicsCall_Lock))
            flags.push_back(call.Word(2));
        return flags;
    }

    std::span<const uint8_t> RingBytes(uint32_t offset, size_t count)
    {
        // The cast relies on the null backend, whose buffers expose their bytes. The result is a
        // view into the ring: the range must lie inside it, and the view must not outlive the
        // buffer.
        const auto* ring = dynamic_cast<NullDeviceVertexBuffer*>(Rings().GetVertexRing());
        return ring->GetBytes().subspan(offset, count);
    }

    DeviceRef<DeviceVertexDeclaration> m_declaration;
};

TEST_F(DynamicRingTest, TheRingsAreMadeWithTheDeviceAsDynamicWriteOnlyBuffers)
{
    ASSERT_NE(Rings().GetVertexRing(), nullptr);
    ASSERT_NE(Rings().GetIndexRing(), nullptr);
    EXPECT_EQ(Rings().GetVertexRing()->GetSize(), DynamicBufferRings::kRingBytes);
    EXPECT_EQ(Rings().GetVertexRing()->GetUsage(), uint32_t(EUsage_Dynamic | EUsage_WriteOnly));
    // Default pool buffers do not survive a device reset, which is why the rings have to be
    // released and made again around one.
    EXPECT_EQ(Rings().GetVertexRing()->GetPool(), EPool_Default);
    EXPECT_EQ(Rings().GetIndexRing()->GetFormat(), EFormat_Index16);
    EXPECT_EQ(Rings().GetIndexRing()->GetPool(), EPool_Default);
}

TEST_F(DynamicRingTest, WritesFollowEachOtherAndOnlyTheFirstDiscards)
{
    const std::vector<uint8_t> first = Vertices(10, 1);
    const std::vector<uint8_t> second = Vertices(4, 100);
    // Starts at a value no write would answer, so the check for 0 proves that the offset was set.
    uint32_t offset = 99;
    EXPECT_EQ(Rings().WriteVertices(first.data(), 10, kStride, offset), Rings().GetVertexRing());
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(Rings().WriteVertices(second.data(), 4, kStride, offset), Rings().GetVertexRing());
    // Ten vertices of 24 bytes end at 240, where the second write starts; its four vertices take
    // 96 more and leave the ring at 336.
    EXPECT_EQ(offset, 240u);
    EXPECT_EQ(Rings().GetVertexOffset(), 336u);
    EXPECT_EQ(LockFlags(), (std::vector<uint32_t>{ELockFlags_Discard, ELockFlags_NoOverwrite}));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), RingBytes(240, second.size()).begin()));
    // The earlier vertices must still be there, because a no-overwrite lock promises not to touch
    // data that a pending draw may read.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), RingBytes(0, first.size()).begin()));
}

TEST_F(DynamicRingTest, AWriteThatOverflowsTheRingStartsItOverWithADiscard)
{
    // Gives 25600 vertices, or 614400 bytes. One block fits, but the second would end at 1228800.
    const uint32_t big = 600 * 1024 / kStride; // two of these exceed 1 MiB
    const std::vector<uint8_t> a = Vertices(big, 3);
    const std::vector<uint8_t> b = Vertices(big, 7);
    uint32_t offset = 0;
    ASSERT_NE(Rings().WriteVertices(a.data(), big, kStride, offset), nullptr);
    ASSERT_NE(Rings().WriteVertices(b.data(), big, kStride, offset), nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(LockFlags(), (std::vector<uint32_t>{ELockFlags_Discard, ELockFlags_Discard}));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), RingBytes(0, b.size()).begin()));

    // A write that ends exactly at the end of the ring still fits.
    Log().Clear();
    const uint32_t rest = (DynamicBufferRings::kRingBytes - uint32_t(b.size())) / 4;
    const std::vector<uint16_t> indices(rest, 9);
    ASSERT_NE(Rings().WriteIndices(indices.data(), rest, offset), nullptr);
    ASSERT_NE(Rings().WriteIndices(indices.data(), rest, offset), nullptr);
    // The index ring keeps its own position, so its first write discards although the vertex ring
    // is already in use.
    EXPECT_EQ(offset, rest * 2u);
    EXPECT_EQ(LockFlags(), (std::vector<uint32_t>{ELockFlags_Discard, ELockFlags_NoOverwrite}));
}

TEST_F(DynamicRingTest, AWriteLargerThanARingIsRefusedWithoutALock)
{
    // The extra stride keeps the vertex count, which is rounded down, large enough that count x 24
    // still exceeds the ring.
    std::vector<uint8_t> huge(DynamicBufferRings::kRingBytes + kStride);
    uint32_t offset = 5;
    EXPECT_EQ(Rings().WriteVertices(huge.data(), uint32_t(huge.size() / kStride), kStride, offset), nullptr);
    // 0x80000000 x 0x10 is 2 to the power 35, which leaves 0 in 32 bits and would pass for an
    // empty write. The index count below doubles to 2 to the power 32 and wraps to 0 as well.
    EXPECT_EQ(Rings().WriteVertices(huge.data(), 0x80000000u, 0x10, offset),
              nullptr); // count x stride overflows 32 bits
    EXPECT_EQ(Rings().WriteIndices(reinterpret_cast<const uint16_t*>(huge.data()), 0x80000000u, offset), nullptr);
    EXPECT_EQ(Log().Count(EGraphicsCall_Lock), 0u);
    // A refused write leaves the caller's offset alone.
    EXPECT_EQ(offset, 5u);
}

TEST_F(DynamicRingTest, TheFirstWriteAfterADeviceResetDiscards)
{
    const std::vector<uint8_t> vertices = Vertices(8, 1);
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    uint32_t offset = 0;
    ASSERT_NE(Rings().WriteVertices(vertices.data(), 8, kStride, offset), nullptr);
    ASSERT_NE(Rings().WriteIndices(indices.data(), 6, offset), nullptr);

    // Both rings already hold data here, so without a restart the next writes would append with
    // no-overwrite at 192 and 12 bytes.
    LoseAndResetDevice();
    Log().Clear();
    ASSERT_NE(Rings().WriteVertices(vertices.data(), 8, kStride, offset), nullptr);
    EXPECT_EQ(offset, 0u);
    ASSERT_NE(Rings().WriteIndices(indices.data(), 6, offset), nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(LockFlags(), (std::vector<uint32_t>{ELockFlags_Discard, ELockFlags_Discard}));
}

TEST_F(DynamicRingTest, AnImmediateDrawGoesThroughTheRingAndLeavesTheBindingsAsTheyWere)
{
    GraphicsDrawContext& context = Device().GetDrawContext();
    DeviceRef<DeviceVertexBuffer> own;
    DeviceRef<DeviceIndexBuffer> ownIndices;
    ASSERT_EQ(Device().GetResourceFactory().CreateVertexBuffer(960, EUsage_None, EPool_Managed, own.Out()), kDeviceOk);
    ASSERT_EQ(Device().GetResourceFactory().CreateIndexBuffer(64, EUsage_None, EFormat_Index16, EPool_Managed,
                                                              ownIndices.Out()),
              kDeviceOk);
    // An offset and stride unlike the defaults show that the whole stream binding is restored, not
    // just the buffer.
    context.SetStreamSource(0, own.Get(), 48, 60);
    context.SetIndices(ownIndices.Get());
    uint32_t offset = 0;
    const std::vector<uint8_t> earlier = Vertices(2, 0);
    // Moves the ring to 48 bytes, so the draw below has to use a start other than 0.
    Rings().WriteVertices(earlier.data(), 2, kStride, offset);
    Log().Clear();

    const std::vector<uint8_t> vertices = Vertices(3, 50);
    EXPECT_EQ(Rings().DrawPrimitiveUP(EPrimitiveType_TriangleList, 1, vertices.data(), 3, kStride), kDeviceOk);

    const uint32_t ring = GetNullObjectId(Rings().GetVertexRing());
    const uint32_t ownId = GetNullObjectId(own.Get());
    const uint32_t ownIndexId = GetNullObjectId(ownIndices.Get());
    std::vector<std::string> binds;
    for (const RecordedCall& call : Log().GetCalls())
    {
        if (call.m_call == EGraphicsCall_SetStreamSource || call.m_call == EGraphicsCall_SetIndices ||
            call.m_call == EGraphicsCall_DrawPrimitive)
            binds.push_back(call.ToText());
    }
    // The position in the ring goes into the stream offset (2 x 24 = 48), so the draw itself
    // starts at vertex 0. The index buffer is set again too, although this draw uses no indices.
    EXPECT_EQ(binds, (std::vector<std::string>{
                         "SetStreamSource(0," + std::to_string(ring) + ",48,24)",
                         "DrawPrimitive(4,0,1)",
                         "SetStreamSource(0," + std::to_string(ownId) + ",48,60)",
                         "SetIndices(" + std::to_string(ownIndexId) + ")",
                     }));
    EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), RingBytes(48, vertices.size()).begin()));
    EXPECT_EQ(Context().GetStreamBuffer(0), own.Get());
    EXPECT_EQ(Context().GetIndexBuffer(), ownIndices.Get());
    // Unbinds the buffers while own and ownIndices still hold them, so no binding outlives its
    // buffer.
    context.SetStreamSource(0, nullptr, 0, 0);
    context.SetIndices(nullptr);
}

TEST_F(DynamicRingTest, AnIndexedImmediateDrawStartsAtTheIndicesItWrote)
{
    uint32_t offset = 0;
    const std::vector<uint16_t> earlier = {7, 7, 7, 7, 7};
    Rings().WriteIndices(earlier.data(), 5, offset);
    Log().Clear();

    const std::vector<uint8_t> vertices = Vertices(4, 9);
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(
        Rings().DrawIndexedPrimitiveUP(EPrimitiveType_TriangleList, 2, vertices.data(), 4, kStride, indices.data(), 6),
        kDeviceOk);
    const std::vector<RecordedCall> draws = Log().Filter(EGraphicsCall_DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    // The five earlier indices make 5 the start index. The other numbers are the triangle list,
    // base vertex 0, lowest index 0, four vertices and two triangles.
    EXPECT_EQ(draws[0].ToText(), "DrawIndexedPrimitive(4,0,0,4,5,2)");
    const auto* ring = dynamic_cast<NullDeviceIndexBuffer*>(Rings().GetIndexRing());
    // Five 16-bit indices take 10 bytes, and the six of this draw take the next 12.
    const std::span<const uint8_t> written = ring->GetBytes().subspan(10, 12);
    EXPECT_EQ(std::memcmp(written.data(), indices.data(), 12), 0);
    // Nothing was bound before the draw, so restoring the bindings means going back to null.
    EXPECT_EQ(Context().GetIndexBuffer(), nullptr);
    EXPECT_EQ(Context().GetStreamBuffer(0), nullptr);
}

TEST_F(DynamicRingTest, ImmediateDrawsAreSkippedWhileTheDeviceIsLost)
{
    Graphics().LoseDevice(3);
    // The loss has to be noticed by the render device first, which the assertion after this
    // present confirms.
    GetRenderDevice().Present();
    ASSERT_TRUE(GetRenderDevice().IsDeviceLost());
    Log().Clear();
    const std::vector<uint8_t> vertices = Vertices(3, 1);
    const std::vector<uint16_t> indices = {0, 1, 2};
    // A skipped draw answers kDeviceOk, so callers need no special path for a lost device.
    EXPECT_EQ(Rings().DrawPrimitiveUP(EPrimitiveType_TriangleList, 1, vertices.data(), 3, kStride), kDeviceOk);
    EXPECT_EQ(
        Rings().DrawIndexedPrimitiveUP(EPrimitiveType_TriangleList, 1, vertices.data(), 3, kStride, indices.data(), 3),
        kDeviceOk);
    EXPECT_EQ(Log().Count(EGraphicsCall_Lock), 0u);
    EXPECT_EQ(Log().Count(EGraphicsCall_DrawPrimitive) + Log().Count(EGraphicsCall_DrawIndexedPrimitive), 0u);
}
}
