/*
 * Checks the two kinds of index buffer. A managed one lives in a device buffer and has no shadow
 * copy, while a dynamic one is a block of memory without a device buffer. Sizes, offsets and
 * lengths are in bytes, two for each index. Initial data that is too long is cut, but a later
 * write that would pass the end is dropped whole.
 */
#include "HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceIndexBuffer.h"
#include "render/device/IndexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class IndexBufferTest : public GpuDeviceTest
{
protected:
    // The description points into the caller's vector, so the vector must stay alive and unchanged
    // while the description is in use. The size may differ from the length of the data.
    static IndexBufferDesc Desc(const std::vector<uint16_t>& indices, uint32_t size, uint32_t usage)
    {
        IndexBufferDesc desc;
        desc.m_size = size;
        desc.m_initialData = indices.data();
        desc.m_initialLength = uint32_t(indices.size() * 2);
        desc.m_usage = usage;
        return desc;
    }
    // Works for managed buffers only, since a dynamic one has no device buffer to read.
    static std::vector<uint16_t> DeviceIndices(const GpuIndexBuffer& buffer)
    {
        const std::span<const uint8_t> bytes =
            dynamic_cast<const NullDeviceIndexBuffer*>(buffer.GetDeviceBuffer())->GetBytes();
        std::vector<uint16_t> indices(bytes.size() / 2);
        std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
        return indices;
    }
};

TEST_F(IndexBufferTest, AManagedBufferIsAWriteOnly16BitDeviceBufferWithTheInitialIndices)
{
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    GpuIndexBuffer buffer(Desc(indices, 16, EIndexBufferUsage_Managed));
    ASSERT_TRUE(buffer.CreateDeviceBuffer(Device().GetResourceFactory()));
    DeviceIndexBuffer* const device = buffer.GetDeviceBuffer();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetFormat(), EFormat_Index16);
    EXPECT_EQ(device->GetUsage(), uint32_t(EUsage_WriteOnly));
    EXPECT_EQ(device->GetPool(), EPool_Managed);
    // The buffer holds 16 bytes, or eight indices; the six given fill 12 bytes and the last two
    // read as zero.
    EXPECT_EQ(DeviceIndices(buffer), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 0, 0}));

    const std::vector<uint16_t> more = {7, 8};
    buffer.Write(more.data(), 12, 4);
    // Bytes 14 to 18 would cross the end at 16. Had the write been cut instead, index 7 would now
    // hold 7 and not 8.
    buffer.Write(more.data(), 14, 4);   // past the end: ignored
    EXPECT_EQ(DeviceIndices(buffer), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 7, 8}));
    EXPECT_EQ(buffer.GetShadowIndices(), nullptr);
}

TEST_F(IndexBufferTest, ADynamicBufferIsOnlyItsShadowCopy)
{
    const std::vector<uint16_t> indices = {4, 5, 6};
    GpuIndexBuffer buffer(Desc(indices, 8, EIndexBufferUsage_Dynamic));
    // Success does not mean that a device buffer exists: for this kind there is nothing to make,
    // and the call still answers true.
    EXPECT_TRUE(buffer.CreateDeviceBuffer(Device().GetResourceFactory()));
    EXPECT_EQ(buffer.GetDeviceBuffer(), nullptr);
    const std::vector<uint16_t> more = {9};
    // Byte offset 6 is index 3, so this write fills the last free place in the eight bytes.
    buffer.Write(more.data(), 6, 2);
    buffer.Write(more.data(), 8, 2);    // past the end: ignored
    const uint16_t* const shadow = buffer.GetShadowIndices();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(shadow, shadow + 4), (std::vector<uint16_t>{4, 5, 6, 9}));
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateIndexBuffer), 0u);
}

TEST_F(IndexBufferTest, InitialDataLongerThanTheBufferIsCutToItsSize)
{
    const std::vector<uint16_t> indices = {1, 2, 3, 4, 5, 6};
    GpuIndexBuffer managed(Desc(indices, 4, EIndexBufferUsage_Managed));
    ASSERT_TRUE(managed.CreateDeviceBuffer(Device().GetResourceFactory()));
    // Four bytes hold two of the six indices, and the rest of the data is left out.
    EXPECT_EQ(DeviceIndices(managed), (std::vector<uint16_t>{1, 2}));
    GpuIndexBuffer dynamic(Desc(indices, 4, EIndexBufferUsage_Dynamic));
    EXPECT_EQ(dynamic.GetShadow().size(), 4u);
}

TEST_F(IndexBufferTest, IndexBuffersKeepTheirContentsThroughADeviceReset)
{
    const std::vector<uint16_t> indices = {3, 2, 1};
    const PoolHandle managed = Pools().CreateIndexBufferHandle(Desc(indices, 6, EIndexBufferUsage_Managed));
    const PoolHandle dynamic = Pools().CreateIndexBufferHandle(Desc(indices, 6, EIndexBufferUsage_Dynamic));
    ASSERT_NE(managed, kNoHandle);
    ASSERT_NE(dynamic, kNoHandle);
    const std::vector<uint16_t> more = {8};
    // Written after creation, so the check after the reset shows that the latest contents survive,
    // not just the initial data.
    Pools().GetIndexBuffer(managed)->Write(more.data(), 0, 2);
    Pools().GetIndexBuffer(dynamic)->Write(more.data(), 4, 2);
    LoseAndResetDevice();
    EXPECT_EQ(DeviceIndices(*Pools().GetIndexBuffer(managed)), (std::vector<uint16_t>{8, 2, 1}));
    const uint16_t* const shadow = Pools().GetIndexBuffer(dynamic)->GetShadowIndices();
    // The write at byte 4 replaced index 2. The shadow is ordinary memory, so losing the device
    // does not touch it.
    EXPECT_EQ(std::vector<uint16_t>(shadow, shadow + 3), (std::vector<uint16_t>{3, 2, 8}));
}
}
