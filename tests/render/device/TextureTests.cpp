/*
 * Checks what device object a pooled texture gets for each kind of description, and what it still
 * holds after a device reset. Each test fills a TextureDesc, has the fixture turn it into a handle
 * and then a texture, and judges the result by the texture's getters, the null device's objects or
 * the log of graphics calls. Creation happens inside the pool call, so size limits and forced
 * failures must be set before it.
 */
#include "HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceTexture.h"
#include "render/device/DdsDataWriter.h"
#include "render/device/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
class TextureTest : public GpuDeviceTest
{
protected:
    static TextureDesc Desc(ETextureKind kind, uint32_t width, uint32_t height, EFormat format, uint32_t levels = 1)
    {
        TextureDesc desc;
        desc.m_kind = kind;
        desc.m_width = width;
        desc.m_height = height;
        desc.m_format = format;
        desc.m_levelCount = levels;
        return desc;
    }
    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. The pools
    // keep the texture and the test borrows it; the reset test holds five such references at once,
    // so a texture must stay in place while later ones are made.
    GpuTexture& Make(const TextureDesc& desc)
    {
        const PoolHandle handle = Pools().CreateTextureHandle(desc);
        EXPECT_NE(handle, kNoHandle);
        return *Pools().GetTexture(handle);
    }
};

TEST_F(TextureTest, ANewDescriptionIsAPlaceholderOfUnsetSize)
{
    GpuTexture& texture = Make(TextureDesc{});
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_EQ(texture.GetSurface(), nullptr);
    EXPECT_EQ(texture.GetWidth(), 0u);
    // An empty log shows that the placeholder was made without a single graphics call.
    EXPECT_TRUE(Log().GetCalls().empty());
}

TEST_F(TextureTest, EachKindMakesItsOwnDeviceObject)
{
    struct Case
    {
        ETextureKind m_kind;
        EGraphicsCall m_creation;   ///< EGraphicsCall_Count: none
        bool m_texture;
        bool m_surface;
        uint32_t m_width;
        uint32_t m_height;
    };
    const uint32_t backWidth = GetRenderDevice().GetBackBufferWidth();
    const uint32_t backHeight = GetRenderDevice().GetBackBufferHeight();
    // Every row is made from the same 32 by 16 description. The device's own depth and back buffer
    // ignore that size and report the back buffer's, while the reserved kind reports 0 by 0 and
    // holds nothing.
    const Case cases[] = {
        {ETextureKind_Image, EGraphicsCall_CreateTexture, true, false, 32, 16},
        {ETextureKind_CubeImage, EGraphicsCall_CreateTexture, true, false, 32, 16},
        {ETextureKind_RenderTarget, EGraphicsCall_CreateTexture, true, true, 32, 16},
        {ETextureKind_DepthSurface, EGraphicsCall_CreateDepthStencilSurface, false, true, 32, 16},
        {ETextureKind_DeviceDepth, EGraphicsCall_Count, false, true, backWidth, backHeight},
        {ETextureKind_BackBuffer, EGraphicsCall_Count, false, true, backWidth, backHeight},
        {ETextureKind_Reserved6, EGraphicsCall_Count, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Three rows expect exactly one CreateTexture call, so without clearing the log the second
        // of them would already count two.
        Log().Clear();
        GpuTexture& texture = Make(Desc(c.m_kind, 32, 16, EFormat_A8R8G8B8, 3));
        EXPECT_EQ(texture.GetTexture() != nullptr, c.m_texture) << c.m_kind;
        DeviceRef<DeviceSurface> surface(texture.GetSurface());
        EXPECT_EQ(surface.Get() != nullptr, c.m_surface) << c.m_kind;
        EXPECT_EQ(texture.GetWidth(), c.m_width) << c.m_kind;
        EXPECT_EQ(texture.GetHeight(), c.m_height) << c.m_kind;
        if (c.m_creation != EGraphicsCall_Count)
        {
            EXPECT_EQ(Log().Count(c.m_creation), 1u) << c.m_kind;
        }
    }
}

TEST_F(TextureTest, ARenderTargetIsOneLevelInTheDefaultPool)
{
    // Five levels are asked for and one is expected: a render target ignores the level count but
    // keeps the requested format.
    GpuTexture& texture = Make(Desc(ETextureKind_RenderTarget, 64, 32, EFormat_X8R8G8B8, 5));
    ASSERT_NE(texture.GetTexture(), nullptr);
    EXPECT_EQ(texture.GetTexture()->GetLevelCount(), 1u);
    SurfaceDesc desc;
    ASSERT_EQ(texture.GetTexture()->GetLevelDesc(0, desc), kDeviceOk);
    EXPECT_EQ(desc.m_usage, uint32_t(EUsage_RenderTarget));
    EXPECT_EQ(desc.m_pool, EPool_Default);
    EXPECT_EQ(desc.m_format, EFormat_X8R8G8B8);
}

TEST_F(TextureTest, ADepthSurfaceIsD24S8WhateverTheDescriptionSays)
{
    GpuTexture& texture = Make(Desc(ETextureKind_DepthSurface, 256, 256, EFormat_A8R8G8B8));
    DeviceRef<DeviceSurface> surface(texture.GetSurface());
    ASSERT_NE(surface.Get(), nullptr);
    EXPECT_EQ(surface->GetDesc().m_format, EFormat_D24S8);
}

TEST_F(TextureTest, ABlankTextureIsManagedAndClearedAndFillSetsLevelZero)
{
    GpuTexture& texture = Make(Desc(ETextureKind_Image, 8, 4, EFormat_L8, 2));
    ASSERT_NE(texture.GetTexture(), nullptr);
    auto& null = dynamic_cast<NullDeviceTexture&>(*texture.GetTexture());
    EXPECT_EQ(null.GetPool(), EPool_Managed);
    EXPECT_EQ(null.GetLevelCount(), 2u);
    EXPECT_EQ(Log().Count(EGraphicsCall_LockRect), 2u);   // both levels cleared
    // Level 0 gets a value that is neither the cleared 0 nor the fill byte, so the check below can
    // pass only if Fill wrote the whole level. Level 1 must still hold the 0 from its creation.
    for (uint8_t& byte : null.GetLevelBytes(0))
        byte = 0x11;
    texture.Fill(0xA5);
    const std::span<const uint8_t> level0 = null.GetLevelBytes(0);
    EXPECT_TRUE(std::all_of(level0.begin(), level0.end(), [](uint8_t byte) { return byte == 0xA5; }));
    EXPECT_EQ(null.GetLevelBytes(1)[0], 0);
}

TEST_F(TextureTest, AnImageTextureTakesItsSizeFromTheImageAtItsOffset)
{
    std::vector<uint8_t> data(40, 0);   // the image starts 40 bytes into its data
    const std::vector<uint8_t> image = DdsDataWriter::Write({64, 32, 7, EFormat_Dxt1, false, true});
    data.insert(data.end(), image.begin(), image.end());
    TextureDesc desc = Desc(ETextureKind_Image, 1, 1, EFormat_A8R8G8B8);
    // The bounds point into the vector, so they are taken after the insert, which may move its
    // storage.
    desc.m_imageData = DataBounds(data.data(), data.size());
    desc.m_imageOffset = 40;
    // A 64 by 32 image has 7 levels down to 1 by 1. With a limit of 32 the largest level is
    // dropped, which leaves 32 by 16 and 6 levels. The 1 by 1 size in the description plays no
    // part.
    RenderSettings::SetMaxTextureSize(32);
    GpuTexture& texture = Make(desc);
    EXPECT_EQ(texture.GetWidth(), 32u);
    EXPECT_EQ(texture.GetHeight(), 16u);
    EXPECT_EQ(texture.GetTexture()->GetLevelCount(), 6u);

    desc.m_imageOffset = uint32_t(data.size()) + 1;   // past the data: no texture, but still pooled
    GpuTexture& missing = Make(desc);
    EXPECT_EQ(missing.GetTexture(), nullptr);
}

TEST_F(TextureTest, ATextureThatCannotBeMadeIsStillPooled)
{
    // Makes the texture's creation fail. A valid handle therefore does not promise a device
    // texture, and users of the handle must test GetTexture for null.
    Graphics().QueueResult(EGraphicsCall_CreateTexture, kDeviceOutOfVideoMemory);
    const PoolHandle handle = Pools().CreateTextureHandle(Desc(ETextureKind_RenderTarget, 16, 16, EFormat_A8R8G8B8));
    ASSERT_NE(handle, kNoHandle);
    EXPECT_EQ(Pools().GetTexture(handle)->GetTexture(), nullptr);
}

TEST_F(TextureTest, TargetsAndSurfacesAreReleasedAtALossAndMadeAgainAtTheReset)
{
    GpuTexture& image = Make(Desc(ETextureKind_Image, 8, 8, EFormat_A8R8G8B8));
    GpuTexture& target = Make(Desc(ETextureKind_RenderTarget, 16, 8, EFormat_A8R8G8B8));
    GpuTexture& depth = Make(Desc(ETextureKind_DepthSurface, 16, 8, EFormat_D24S8));
    GpuTexture& back = Make(Desc(ETextureKind_BackBuffer, 0, 0, EFormat_Unknown));
    GpuTexture& deviceDepth = Make(Desc(ETextureKind_DeviceDepth, 0, 0, EFormat_Unknown));
    DeviceTexture* const imageTexture = image.GetTexture();

    // The null device refuses a reset while anything of the default pool or its own surfaces is held.
    NullDevice().SetStrictReset(true);
    // The image keeps the very same device texture, while the other four must let go of theirs for
    // the reset to succeed and then get new ones.
    LoseAndResetDevice();
    EXPECT_EQ(image.GetTexture(), imageTexture);
    ASSERT_NE(target.GetTexture(), nullptr);
    EXPECT_EQ(target.GetWidth(), 16u);
    EXPECT_EQ(depth.GetWidth(), 16u);
    // Surfaces are fetched only after the reset, because one held by the test itself would make
    // the strict device refuse it. Comparing with the device's current back buffer shows that the
    // texture did not keep the old one.
    DeviceRef<DeviceSurface> backSurface(back.GetSurface());
    DeviceRef<DeviceSurface> deviceBack;
    ASSERT_EQ(Device().GetBackBuffer(deviceBack.Out()), kDeviceOk);
    EXPECT_EQ(backSurface.Get(), deviceBack.Get());
    EXPECT_NE(deviceDepth.GetWidth(), 0u);
}
}
