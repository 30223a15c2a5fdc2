// The device's loss and reset walk with the renderer's own GPU objects on its lists: the state
// cache, the texture and buffer handle pools and the dynamic rings, as the renderer attaches them.

#include "core/maths/Vector2.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullDeviceVertexBuffer.h"
#include "platform/null/NullGraphicsDevice.h"
#include "platform/null/NullGraphicsSystem.h"
#include "render/device/DynamicRing.h"
#include "render/device/HandlePools.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderStateCache.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
constexpr uint32_t kBufferBytes = 256;
constexpr uint32_t kTargetSize = 64;   ///< texels

/// The process's render device with the renderer's GPU objects attached, on the null backend.
class RenderDeviceLossTest : public testing::Test
{
protected:
    RenderDeviceLossTest()
        : m_backends(MakeNullParts()), m_previous(InstallPlatform(&m_backends))
    {
        // Listeners go on first because creating a device already tells the rings to reset. The
        // state cache has to follow the creation, as it is given a reference to the device.
        AttachGpuResourcesToDevice(m_device);
        EXPECT_EQ(m_device.Initialise(nullptr), kDeviceOk);
        EXPECT_EQ(m_device.CreateDevice(0, 0, true), kDeviceOk);
        EXPECT_TRUE(GpuHandlePools::Instance().Reserve());
        RenderStateCache::Instance().Initialise(*m_device.GetDevice());
        RenderStateCache::Instance().ResetAll();
    }
    ~RenderDeviceLossTest() override
    {
        // Teardown runs from users to owner: pooled objects, then the cache's, then the device. An
        // object still held would be counted below.
        EXPECT_TRUE(GpuHandlePools::Instance().Reserve());   // destroys what is still pooled
        RenderStateCache::Instance().ReleaseAll();
        m_device.Shutdown();
        // The render device belongs to the process and outlives the fixture, so the listeners of
        // this test are taken off before the next one.
        for (int client = 0; client < ERenderDeviceClient_Count; ++client)
            m_device.SetListener(ERenderDeviceClient(client), nullptr);
        EXPECT_EQ(Graphics().GetLiveObjectCount(), 0u);
        InstallPlatform(m_previous);
    }

    NullGraphicsSystem& Graphics() { return static_cast<NullGraphicsSystem&>(m_backends.GetGraphics()); }
    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(m_backends.GetClock()); }

    // Works only on the null backend, where the buffer really is a NullDeviceVertexBuffer. The
    // bytes are copied, so the result outlives the device buffer.
    static std::vector<uint8_t> BytesOf(DeviceVertexBuffer* buffer)
    {
        const std::span<const uint8_t> bytes = static_cast<NullDeviceVertexBuffer*>(buffer)->GetBytes();
        return {bytes.begin(), bytes.end()};
    }

    // Must stay above m_previous: members are initialised in order of declaration, and m_previous
    // is set by installing the address of this one.
    PlatformBackends m_backends;
    PlatformBackends* m_previous;
    RenderDevice& m_device = GetRenderDevice();
};
}

TEST_F(RenderDeviceLossTest, DynamicBufferContentsSurviveALossAndReset)
{
    std::vector<uint8_t> contents(kBufferBytes);
    // Counts from 1 to 255 and wraps to 0 for the last byte, so all 256 values differ and a
    // shifted or partly restored buffer would show.
    std::iota(contents.begin(), contents.end(), uint8_t(1));
    VertexBufferDesc desc;
    desc.m_size = kBufferBytes;
    desc.m_initialLength = kBufferBytes;
    desc.m_initialData = contents.data();
    desc.m_formatId = EVertexFormatId_Screen;
    desc.m_sourceStride = 24;
    desc.m_usage = EVertexBufferUsage_Dynamic;
    GpuHandlePools& pools = GpuHandlePools::Instance();
    const PoolHandle handle = pools.CreateVertexBufferHandle(desc);
    ASSERT_NE(handle, kNoHandle);
    GpuVertexBuffer& buffer = *pools.GetVertexBuffer(handle);
    const uint8_t rewritten[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    // Changes bytes 100 to 103 after creation, so restoring from the initial data alone would fail
    // the later comparison; contents gets the same change.
    buffer.Write(rewritten, 100, sizeof rewritten);
    std::copy(std::begin(rewritten), std::end(rewritten), contents.begin() + 100);

    TextureDesc targetDesc;
    targetDesc.m_kind = ETextureKind_RenderTarget;
    targetDesc.m_width = kTargetSize;
    targetDesc.m_height = kTargetSize;
    targetDesc.m_format = EFormat_A8R8G8B8;
    const PoolHandle target = pools.CreateTextureHandle(targetDesc);
    ASSERT_NE(pools.GetTexture(target)->GetTexture(), nullptr);

    uint32_t ringOffset = 0;
    // Writes 4 x 24 = 96 bytes, so the vertex ring is in use when the device is lost.
    ASSERT_NE(DynamicBufferRings::Instance().WriteVertices(contents.data(), 4, 24, ringOffset), nullptr);
    DeviceVertexBuffer* const before = buffer.GetDeviceBuffer();
    ASSERT_EQ(BytesOf(before), contents);

    // A strict device refuses to reset while any default-pool object is still held.
    Graphics().GetDevice()->SetStrictReset(true);
    // One lost answer, then ready for a reset. That gives the three presents their roles: notice,
    // one sleep of 100 ms, reset.
    Graphics().LoseDevice(1);
    m_device.Present();   // notices the loss
    m_device.Present();   // lost: sleeps
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 100u);
    m_device.Present();   // resets
    ASSERT_EQ(Graphics().GetDevice()->GetResetCount(), 1u);
    EXPECT_FALSE(m_device.IsDeviceLost());

    // The handle and the buffer reference live through the reset, but the device buffer has to be
    // fetched again; the pointer in before dates from ahead of the walk.
    DeviceVertexBuffer* const after = buffer.GetDeviceBuffer();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(BytesOf(after), contents);
    EXPECT_NE(pools.GetTexture(target)->GetTexture(), nullptr);
    EXPECT_NE(DynamicBufferRings::Instance().GetVertexRing(), nullptr);
    EXPECT_NE(DynamicBufferRings::Instance().GetIndexRing(), nullptr);
}

TEST_F(RenderDeviceLossTest, TargetsAndCopiesFindTheSurfacesOfPooledTextures)
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    TextureDesc targetDesc;
    targetDesc.m_kind = ETextureKind_RenderTarget;
    targetDesc.m_width = kTargetSize;
    targetDesc.m_height = kTargetSize;
    targetDesc.m_format = EFormat_A8R8G8B8;
    const PoolHandle colour = pools.CreateTextureHandle(targetDesc);
    // The format stays A8R8G8B8, yet the surface bound below is D24S8: for depth the kind decides,
    // not m_format.
    targetDesc.m_kind = ETextureKind_DepthSurface;
    const PoolHandle depth = pools.CreateTextureHandle(targetDesc);
    TextureDesc copyDesc = targetDesc;
    // Copied from a description that by now asks for a depth surface, so the kind is set back.
    copyDesc.m_kind = ETextureKind_RenderTarget;
    copyDesc.m_width = kTargetSize / 2;
    copyDesc.m_height = kTargetSize / 2;
    const PoolHandle copy = pools.CreateTextureHandle(copyDesc);

    NullGraphicsDevice& device = *Graphics().GetDevice();
    ASSERT_EQ(m_device.BeginScene(colour, depth), kDeviceOk);
    ASSERT_NE(device.GetCurrentRenderTarget(), nullptr);
    EXPECT_EQ(device.GetCurrentRenderTarget()->GetDesc().m_width, kTargetSize);
    ASSERT_NE(device.GetCurrentDepthStencil(), nullptr);
    EXPECT_EQ(device.GetCurrentDepthStencil()->GetDesc().m_format, EFormat_D24S8);

    Graphics().GetLog().Clear();
    // Corners are fractions of the current target: 0.25, 0.5, 0.75 and 1.0 times 64 give 16, 32,
    // 48 and 64. That area is 32 x 32, the size of the copy, so nothing is stretched.
    ASSERT_EQ(m_device.CopyRenderTargetRect(copy, Vector2(0.25f, 0.5f), Vector2(0.75f, 1.0f)), kDeviceOk);
    const std::vector<RecordedCall> copies = Graphics().GetLog().Filter(EGraphicsCall_StretchRect);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Word(1), 16u);   // the source rectangle in texels of the 64 x 64 target
    EXPECT_EQ(copies[0].Word(2), 32u);
    EXPECT_EQ(copies[0].Word(3), 48u);
    EXPECT_EQ(copies[0].Word(4), 64u);
    EXPECT_EQ(copies[0].Word(8), kTargetSize / 2);   // onto the whole copy
    EXPECT_EQ(copies[0].Word(9), kTargetSize / 2);
    EXPECT_EQ(m_device.EndScene(), kDeviceOk);
}
