/*
 * Checks how vertex buffers bring their bytes to a null graphics device: model vertices are
 * converted according to their format, and dynamic contents are mirrored in a shadow in main
 * memory. Most tests build a description with a fixture helper, construct the buffer, call
 * CreateDeviceBuffer and compare device bytes, shadow or recorded locks with the input. The reset
 * test makes its buffers through the pools instead and lets the fixture lose and reset the device.
 */
#include "HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceVertexBuffer.h"
#include "render/device/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{
class VertexBufferTest : public GpuDeviceTest
{
  protected:
    GraphicsResourceFactory& Factory() { return Device().GetResourceFactory(); }

    // Needs an existing device buffer: the pointer cast gives null for a missing one, and the call
    // on it would be undefined. Tests therefore assert the creation first.
    static std::span<const uint8_t> DeviceBytes(const GpuVertexBuffer& buffer)
    {
        return dynamic_cast<const NullDeviceVertexBuffer*>(buffer.GetDeviceBuffer())->GetBytes();
    }

    // Copies through memcpy because the offset is in bytes and need not suit the alignment of a
    // word. The caller must leave four bytes after the offset, since nothing is checked here.
    static void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        std::memcpy(bytes.data() + offset, &value, 4);
    }
    static void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value)
    {
        std::memcpy(bytes.data() + offset, &value, 4);
    }
    static uint32_t GetWord(std::span<const uint8_t> bytes, size_t offset)
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
    static float GetFloat(std::span<const uint8_t> bytes, size_t offset)
    {
        float value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }

    /// A model data block with `prefix` bytes before its vertices.
    static VertexBufferDesc ModelDesc(const std::vector<uint8_t>& block, uint32_t prefix, uint32_t vertexBytes,
                                      uint32_t sourceStride, uint32_t formatId)
    {
        // The description only points into the block, which must stay alive until the device
        // buffer is made. The initial length covers the whole block with its prefix, while the
        // size covers the vertices alone: a prefix of 16 and three vertices of 60 bytes give a
        // length of 196 and a size of 180.
        VertexBufferDesc desc;
        desc.m_usage = EVertexBufferUsage_Managed;
        desc.m_initialData = block.data();
        desc.m_initialLength = uint32_t(block.size());
        desc.m_dataOffset = prefix;
        desc.m_size = vertexBytes;
        desc.m_sourceStride = sourceStride;
        desc.m_formatId = formatId;
        desc.m_stream = 0;
        return desc;
    }

    // The initial data may be shorter than the buffer. Stride, format, stream and second word are
    // fixed values that the first dynamic test reads back.
    static VertexBufferDesc DynamicDesc(const std::vector<uint8_t>& initial, uint32_t size, EVertexBufferUsage usage)
    {
        VertexBufferDesc desc;
        desc.m_usage = usage;
        desc.m_size = size;
        desc.m_initialData = initial.data();
        desc.m_initialLength = uint32_t(initial.size());
        desc.m_sourceStride = 24;
        desc.m_formatId = 5;
        desc.m_stream = 1;
        desc.m_secondWord = 77;
        return desc;
    }
};

// ---------------------------------------------------------------------------------------------
// Model vertices are converted into the format's own layout.

TEST_F(VertexBufferTest, StaticAndParticleVerticesAreCopiedAsTheyAre)
{
    struct Case
    {
        uint32_t m_formatId;
        uint32_t m_stride;
    };
    // Format 0 appears with two strides, which shows that the stride of such a buffer comes from
    // the source data and not from the format.
    for (const Case c : {Case{4, 60}, Case{5, 24}, Case{8, 80}, Case{0, 60}, Case{0, 24}})
    {
        std::vector<uint8_t> block(16 + 3 * c.m_stride);
        // Bytes count up from the format id, so a copy that ignored the 16-byte prefix would be
        // noticed: for format 4 the first vertex byte must be 20, not 4.
        std::iota(block.begin(), block.end(), uint8_t(c.m_formatId));
        GpuVertexBuffer buffer(ModelDesc(block, 16, 3 * c.m_stride, c.m_stride, c.m_formatId));
        ASSERT_TRUE(buffer.CreateDeviceBuffer(Factory())) << c.m_formatId;
        EXPECT_EQ(buffer.GetStride(), c.m_stride);
        EXPECT_EQ(buffer.GetSize(), 3 * c.m_stride);
        EXPECT_EQ(buffer.GetDeviceBuffer()->GetPool(), EPool_Managed);
        const std::span<const uint8_t> bytes = DeviceBytes(buffer);
        ASSERT_EQ(bytes.size(), 3u * c.m_stride);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), block.begin() + 16)) << c.m_formatId;
    }
}

TEST_F(VertexBufferTest, SkinnedVerticesTurnTheirPackedWeightsIntoAColourWord)
{
    // Two vertices of 64 bytes, each with its weights in the last word. The counting fill lets the
    // test see that the 60 bytes before that word are left alone.
    std::vector<uint8_t> block(2 * 64);
    std::iota(block.begin(), block.end(), uint8_t(1));
    // a = 256 (bits 22-31), b = 512 (bits 11-21), c = 2047 (bits 0-10).
    PutWord(block, 60, (256u << 22) | (512u << 11) | 2047u);
    PutWord(block, 64 + 60, 0);
    GpuVertexBuffer buffer(ModelDesc(block, 0, 128, 64, EVertexFormatId_Skinned));
    ASSERT_TRUE(buffer.CreateDeviceBuffer(Factory()));
    EXPECT_EQ(buffer.GetStride(), 64u);
    // B comes to 510, which is more than a byte. Its ninth bit falls on the lowest bit of G, which
    // is already set in 127, so G still reads 7F and the low byte is FE.
    const std::span<const uint8_t> bytes = DeviceBytes(buffer);
    // R = trunc(256 / 512 * 255) = 127, G = trunc(512 / 1023 * 255) = 127, B = trunc(2047 / 1023 * 255) = 510,
    // packed as ((R | 0xFFFFFF00) << 8 | G) << 8 | B.
    EXPECT_EQ(GetWord(bytes, 60), 0xFF7F7FFEu);
    // With all weights zero only the constant remains, and the two shifts move its set bits up
    // into the top byte.
    EXPECT_EQ(GetWord(bytes, 64 + 60), 0xFF000000u);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 60, bytes.begin()));
    EXPECT_TRUE(std::equal(block.begin() + 64, block.begin() + 124, bytes.begin() + 64));
}

TEST_F(VertexBufferTest, MorphingVerticesScaleTheirTangentFloatToOne)
{
    std::vector<uint8_t> block(2 * 60);
    std::iota(block.begin(), block.end(), uint8_t(0));
    // The last float of each 60-byte vertex is divided by 255: 255 becomes 1 and 51 becomes 0.2.
    PutFloat(block, 56, 255.0f);
    PutFloat(block, 60 + 56, 51.0f);
    GpuVertexBuffer buffer(ModelDesc(block, 0, 120, 60, EVertexFormatId_Morphing));
    ASSERT_TRUE(buffer.CreateDeviceBuffer(Factory()));
    const std::span<const uint8_t> bytes = DeviceBytes(buffer);
    EXPECT_FLOAT_EQ(GetFloat(bytes, 56), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(bytes, 60 + 56), 0.2f);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 56, bytes.begin()));
}

TEST_F(VertexBufferTest, ModelVerticesThatRunPastTheirBlockAreNotRead)
{
    std::vector<uint8_t> block(200);
    // The vertices need 240 bytes and the block has 200, so even prefix 0 is refused. Prefix 201
    // starts beyond the block, where an unsigned subtraction for the bytes left would wrap to a
    // huge number.
    for (uint32_t prefix : {0u, 100u, 201u})
    {
        GpuVertexBuffer buffer(ModelDesc(block, prefix, 240, 60, EVertexFormatId_Static));
        EXPECT_FALSE(buffer.CreateDeviceBuffer(Factory())) << prefix;
        EXPECT_EQ(buffer.GetDeviceBuffer(), nullptr);
    }
    // These 120 bytes would fit the stated length, so the null pointer is the only reason for the
    // refusal.
    VertexBufferDesc noData = ModelDesc(block, 0, 120, 60, EVertexFormatId_Static);
    noData.m_initialData = nullptr;
    GpuVertexBuffer buffer(noData);
    EXPECT_FALSE(buffer.CreateDeviceBuffer(Factory()));
}

// ---------------------------------------------------------------------------------------------
// Dynamic and shadow-only buffers.

TEST_F(VertexBufferTest, ADynamicBufferHoldsItsInitialDataOnTheDeviceAndInItsShadow)
{
    const std::vector<uint8_t> initial = {1, 2, 3, 4, 5, 6};
    GpuVertexBuffer buffer(DynamicDesc(initial, 48, EVertexBufferUsage_Dynamic));
    ASSERT_TRUE(buffer.CreateDeviceBuffer(Factory()));
    EXPECT_EQ(buffer.GetDeviceBuffer()->GetUsage(), uint32_t(EUsage_Dynamic | EUsage_WriteOnly));
    EXPECT_EQ(buffer.GetDeviceBuffer()->GetPool(), EPool_Default);
    EXPECT_EQ(buffer.GetStream(), 1u);
    EXPECT_EQ(buffer.GetStride(), 24u);
    EXPECT_EQ(buffer.GetDeclarationSlot(), 5u);
    EXPECT_EQ(buffer.GetSecondWord(), 77u);
    // Six bytes are given for a buffer of 48; the remaining 42 must be zero in both the shadow and
    // the device buffer.
    std::vector<uint8_t> expected(48, 0);
    std::copy(initial.begin(), initial.end(), expected.begin());
    EXPECT_EQ(buffer.GetShadow(), expected);
    const std::span<const uint8_t> bytes = DeviceBytes(buffer);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin(), bytes.end()));
}

TEST_F(VertexBufferTest, WritesReachTheShadowAndTheDeviceAndWholeWritesDiscard)
{
    GpuVertexBuffer buffer(DynamicDesc({}, 32, EVertexBufferUsage_Dynamic));
    ASSERT_TRUE(buffer.CreateDeviceBuffer(Factory()));
    // Drops whatever was logged during creation, so that only the locks of the writes below are
    // counted.
    Log().Clear();

    const std::vector<uint8_t> part = {9, 8, 7, 6};
    buffer.Write(part.data(), 8, 4);
    std::vector<uint8_t> whole(32, 0x42);
    // This write replaces all 32 bytes, so the old contents can be discarded. The partial write
    // before it must lock without that flag, or the bytes around it would be lost.
    buffer.Write(whole.data(), 0, 32);
    buffer.Write(part.data(), 30, 4); // past the end: ignored
    // In 32 bits this offset plus 4 wraps to 2, which a plain comparison of the sum with the size
    // would accept. The count of two locks shows that neither bad write reached the device.
    buffer.Write(part.data(), 0xFFFFFFFE, 4);
    const std::vector<RecordedCall> locks = Log().Filter(EGraphicsCall_Lock);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].Word(0), 8u);
    EXPECT_EQ(locks[0].Word(2), uint32_t(ELockFlags_None));
    EXPECT_EQ(locks[1].Word(2), uint32_t(ELockFlags_Discard));
    EXPECT_EQ(buffer.GetShadow(), whole);

    // Ends exactly at byte 32, the last position that is still accepted.
    buffer.Write(part.data(), 28, 4);
    std::vector<uint8_t> expected = whole;
    std::copy(part.begin(), part.end(), expected.begin() + 28);
    EXPECT_EQ(buffer.GetShadow(), expected);
    const std::span<const uint8_t> bytes = DeviceBytes(buffer);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin(), bytes.end()));

    buffer.ZeroFill();
    EXPECT_EQ(buffer.GetShadow(), std::vector<uint8_t>(32, 0));
    // Byte 28 held 9 from the write above, so a zero here shows that ZeroFill reached the device
    // too.
    EXPECT_EQ(DeviceBytes(buffer)[28], 0);
}

TEST_F(VertexBufferTest, AShadowOnlyBufferNeverTouchesTheDevice)
{
    const std::vector<uint8_t> initial = {1, 2, 3};
    GpuVertexBuffer buffer(DynamicDesc(initial, 16, EVertexBufferUsage_ShadowOnly));
    // Creation reports success although no device buffer exists, so for this usage a true result
    // does not mean that GetDeviceBuffer is non-null.
    EXPECT_TRUE(buffer.CreateDeviceBuffer(Factory()));
    const std::vector<uint8_t> part = {5, 5};
    buffer.Write(part.data(), 14, 2);
    buffer.UploadShadow();
    // Clears the initial data and the bytes written at 14, which leaves only the next write, at
    // offset 0, in the expected shadow.
    buffer.ZeroFill();
    buffer.Write(part.data(), 0, 2);
    buffer.OnDeviceLost();
    buffer.OnDeviceReset(Factory());
    EXPECT_EQ(buffer.GetDeviceBuffer(), nullptr);
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateVertexBuffer) + Log().Count(EGraphicsCall_Lock), 0u);
    EXPECT_EQ(buffer.GetShadow(), (std::vector<uint8_t>{5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VertexBufferTest, DynamicContentsSurviveADeviceResetAndManagedBuffersKeepTheirs)
{
    std::vector<uint8_t> block(120);
    std::iota(block.begin(), block.end(), uint8_t(10));
    const PoolHandle managed = Pools().CreateVertexBufferHandle(ModelDesc(block, 0, 120, 60, EVertexFormatId_Static));
    const PoolHandle dynamic = Pools().CreateVertexBufferHandle(DynamicDesc({1, 2, 3}, 24, EVertexBufferUsage_Dynamic));
    ASSERT_NE(managed, kNoHandle);
    ASSERT_NE(dynamic, kNoHandle);
    GpuVertexBuffer& managedBuffer = *Pools().GetVertexBuffer(managed);
    GpuVertexBuffer& dynamicBuffer = *Pools().GetVertexBuffer(dynamic);
    const std::vector<uint8_t> written = {0xAA, 0xBB, 0xCC};
    dynamicBuffer.Write(written.data(), 20, 3);
    DeviceVertexBuffer* const managedDevice = managedBuffer.GetDeviceBuffer();
    // Zeroing the source after creation shows that the managed buffer has its own copy: its first
    // byte must still be 10.
    block.assign(block.size(), 0); // the model data may be gone by the reset

    LoseAndResetDevice();
    ASSERT_NE(dynamicBuffer.GetDeviceBuffer(), nullptr);
    // The initial 1, 2, 3 and the three bytes written later at offset 20 must both come back. A
    // default-pool buffer loses its contents at a reset, so they have to be restored from the
    // shadow.
    const std::vector<uint8_t> expected = {1, 2, 3, 0, 0, 0, 0, 0, 0,    0,    0,    0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0};
    const std::span<const uint8_t> bytes = DeviceBytes(dynamicBuffer);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin(), bytes.end()));
    EXPECT_EQ(managedBuffer.GetDeviceBuffer(), managedDevice);
    EXPECT_EQ(DeviceBytes(managedBuffer)[0], 10);
}
}
