/*
 * Checks the pools that give out handles for textures, vertex buffers, index buffers and effect
 * wrappers on the null graphics device. Creating by handle makes the wrapper and the device
 * objects it needs, and destroying releases them and frees the handle for reuse. When the device
 * is lost, the pools release what cannot survive a reset and make it again afterwards under the
 * same handles. The tests follow this through the backend's live object count and its call log.
 */
#include "HandlePoolsTestDevice.h"

#include <gtest/gtest.h>

namespace
{
class HandlePoolsTest : public GpuDeviceTest
{
protected:
    // A render target has to be released before a device reset, which makes it a fitting object
    // for the loss test.
    static TextureDesc RenderTarget()
    {
        TextureDesc desc;
        desc.m_kind = ETextureKind_RenderTarget;
        desc.m_width = 8;
        desc.m_height = 8;
        desc.m_format = EFormat_A8R8G8B8;
        return desc;
    }
    // No initial data is given; the 64 bytes also set this buffer apart from the much larger
    // vertex ring in the call log.
    static VertexBufferDesc DynamicVertices()
    {
        VertexBufferDesc desc;
        desc.m_usage = EVertexBufferUsage_Dynamic;
        desc.m_size = 64;
        return desc;
    }
};

TEST_F(HandlePoolsTest, ThePoolsHaveTheirCapacities)
{
    EXPECT_EQ(Pools().GetEffectPool().GetCapacity(), 60);
    EXPECT_EQ(Pools().GetTexturePool().GetCapacity(), 2000);
    EXPECT_EQ(Pools().GetVertexBufferPool().GetCapacity(), 1000);
    EXPECT_EQ(Pools().GetIndexBufferPool().GetCapacity(), 1000);
}

TEST_F(HandlePoolsTest, DestroyingReleasesTheDeviceObjectsAndTheHandleIsReused)
{
    const TextureDesc desc = RenderTarget();
    const PoolHandle first = Pools().CreateTextureHandle(desc);
    const PoolHandle second = Pools().CreateTextureHandle(desc);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Taken with both targets alive, so the drop by one below belongs to the first alone.
    const size_t live = Graphics().GetLiveObjectCount();
    Pools().DestroyTexture(first);
    EXPECT_EQ(Graphics().GetLiveObjectCount(), live - 1);
    EXPECT_EQ(Pools().GetTexture(first), nullptr);
    Pools().DestroyTexture(first);   // free: nothing
    Pools().DestroyTexture(kNoHandle);
    // The freed item 0 is used again before the untouched item 2. The two destroy calls in between
    // would spoil this if they changed the chain.
    EXPECT_EQ(Pools().CreateTextureHandle(desc), first);

    const PoolHandle buffer = Pools().CreateVertexBufferHandle(DynamicVertices());
    ASSERT_NE(buffer, kNoHandle);
    Pools().DestroyVertexBuffer(buffer);
    EXPECT_EQ(Pools().GetVertexBuffer(buffer), nullptr);
    IndexBufferDesc indices;
    indices.m_size = 12;
    const PoolHandle indexBuffer = Pools().CreateIndexBufferHandle(indices);
    ASSERT_NE(indexBuffer, kNoHandle);
    Pools().DestroyIndexBuffer(indexBuffer);
    EXPECT_EQ(Pools().GetIndexBuffer(indexBuffer), nullptr);
}

TEST_F(HandlePoolsTest, AFullPoolAnswersNoHandleAndKeepsNothing)
{
    // A capacity of 2 brings the pool to its limit quickly. The fixture reserves the pools again
    // for the next test.
    ASSERT_TRUE(Pools().GetIndexBufferPool().Reserve(2));
    IndexBufferDesc desc;
    desc.m_size = 6;
    EXPECT_EQ(Pools().CreateIndexBufferHandle(desc), 0);
    EXPECT_EQ(Pools().CreateIndexBufferHandle(desc), 1);
    const size_t live = Graphics().GetLiveObjectCount();
    EXPECT_EQ(Pools().CreateIndexBufferHandle(desc), kNoHandle);
    // The count is unchanged, so the refused third buffer leaves no device object behind without
    // an owner.
    EXPECT_EQ(Graphics().GetLiveObjectCount(), live);
}

TEST_F(HandlePoolsTest, EffectWrappersArePooledAndClearedWithoutDeletion)
{
    auto* const wrapper = reinterpret_cast<EffectWrapper*>(&Pools());   // the pool never looks inside
    const PoolHandle handle = Pools().AddEffectWrapper(wrapper);
    EXPECT_EQ(Pools().GetEffectWrapper(handle), wrapper);
    Pools().ClearEffectWrapper(handle);
    EXPECT_EQ(Pools().GetEffectWrapper(handle), nullptr);
    // Clearing drops the pointer but keeps the item in use, so the handle is not given to another
    // effect, unlike after a destroy.
    EXPECT_FALSE(Pools().GetEffectPool().IsFree(handle));
}

TEST_F(HandlePoolsTest, ALossRunsThePoolWalkersAndTheResetMakesEverythingAgain)
{
    const PoolHandle texture = Pools().CreateTextureHandle(RenderTarget());
    const PoolHandle buffer = Pools().CreateVertexBufferHandle(DynamicVertices());
    Pools().GetTexturePool().Add(nullptr, 0);   // an item without an object is skipped
    // Leaves a freed item in the vertex buffer pool, which the walkers must pass over just as they
    // do the null texture.
    Pools().DestroyVertexBuffer(Pools().CreateVertexBufferHandle(DynamicVertices()));

    // The ids are noted now because these device objects are gone after the reset, and the log
    // knows a destroyed object by its id alone.
    const uint32_t oldTarget = GetNullObjectId(Pools().GetTexture(texture)->GetTexture());
    const uint32_t oldBuffer = GetNullObjectId(Pools().GetVertexBuffer(buffer)->GetDeviceBuffer());
    const uint32_t oldVertexRing = GetNullObjectId(DynamicBufferRings::Instance().GetVertexRing());

    NullDevice().SetStrictReset(true);   // a reset with any of them still held would fail
    Log().Clear();
    LoseAndResetDevice();
    // Released before the reset in the device's order of groups (vertex buffers, textures, rings),
    // made again after it in the reverse order.
    std::vector<std::string> order;
    bool reset = false;
    for (const RecordedCall& call : Log().GetCalls())
    {
        // Set before the create checks, so that just the objects made after the reset are listed
        // as created.
        if (call.m_call == EGraphicsCall_Reset)
            reset = true;
        if (call.m_call == EGraphicsCall_Destroy)
        {
            // Other objects are destroyed during the loss too, such as the index ring; comparing
            // ids leaves them out of the order.
            if (call.m_object == oldTarget)
                order.push_back("destroy target");
            if (call.m_object == oldBuffer)
                order.push_back("destroy buffer");
            if (call.m_object == oldVertexRing)
                order.push_back("destroy ring");
        }
        if (reset && call.m_call == EGraphicsCall_CreateTexture)
            order.push_back("create target");
        // Word 0 is the size in bytes, which tells the ring from the 64-byte pool buffer, as the
        // new objects' ids are not known beforehand.
        if (reset && call.m_call == EGraphicsCall_CreateVertexBuffer)
            order.push_back(call.Word(0) == DynamicBufferRings::kRingBytes ? "create ring" : "create buffer");
        if (call.m_call == EGraphicsCall_Reset)
            order.push_back("reset");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"destroy buffer", "destroy target", "destroy ring", "reset",
                                               "create ring", "create target", "create buffer"}));
    // The handles from before the loss still lead to wrappers, which now hold new device objects.
    EXPECT_NE(Pools().GetTexture(texture)->GetTexture(), nullptr);
    EXPECT_NE(Pools().GetVertexBuffer(buffer)->GetDeviceBuffer(), nullptr);
}
}
