/*
 * Checks the table of textures shared by the renderer: which slots it fills, the registry keys it
 * publishes them under, and what it takes back on release. Initialise must run before slots, the
 * capture texture or the screen pair are used. A filled slot is seen from two sides, as a pool
 * handle from the table and as a registry entry under the slot's key, and the tests compare the
 * two. Target pairs and single-texture records come from static functions and need no initialised
 * table.
 */
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceTexture.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderTargetPair.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/SharedTextureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
class SharedTextureTableTest : public GpuDeviceTest
{
protected:
    // Runs while the table and registry members still exist and before the base fixture is
    // destroyed. It also follows tests that released the table themselves or never initialised it,
    // so Release has to accept both states.
    ~SharedTextureTableTest() override { m_table.Release(); }

    GpuTexture* SlotTexture(uint32_t slot) { return Pools().GetTexture(m_table.GetSlotTexture(slot)); }
    const NullDeviceTexture* SlotDeviceTexture(uint32_t slot)
    {
        GpuTexture* texture = SlotTexture(slot);
        // The cast relies on the fixture's device making NullDeviceTexture objects. Slots without
        // a device texture give null, which callers have to rule out before they read bytes.
        return texture != nullptr ? static_cast<const NullDeviceTexture*>(texture->GetTexture()) : nullptr;
    }
    /// The texture published under a key, or null.
    GpuTexture* Published(uint64_t key)
    {
        // The registry takes a 64-bit key as two halves, low first: 0x0000000700000042 is looked
        // up as (0x42, 7). Asking for the texture reference category is what makes the cast below
        // valid.
        RegistryEntry* entry = m_registry.Find(uint32_t(key), uint32_t(key >> 32), EResourceCategory_TextureReference);
        return entry != nullptr ? static_cast<TextureReference*>(entry)->m_texture : nullptr;
    }

    // Declared before the table, which is constructed with it, so it is also destroyed after the
    // table.
    ResourceRegistry m_registry;
    SharedTextureTable m_table{m_registry};
};

TEST_F(SharedTextureTableTest, InitialiseMakesAndPublishesEachSlot)
{
    ASSERT_TRUE(m_table.Initialise());

    struct Case
    {
        uint32_t m_slot;
        ETextureKind m_kind;
        uint32_t m_width;    ///< of the description
        EFormat m_format;
        bool m_deviceTexture;
    };
    // The rows follow slot order, which the rising-handle check in the loop depends on. The two
    // device-bound kinds describe no size or format, and they and the placeholder own no device
    // texture.
    const Case cases[] = {
        {ESharedTexture_Placeholder, ETextureKind_Placeholder, 1, EFormat_A8R8G8B8, false},
        {ESharedTexture_White, ETextureKind_Image, 1, EFormat_A8R8G8B8, true},
        {ESharedTexture_Black, ETextureKind_Image, 1, EFormat_A8R8G8B8, true},
        {ESharedTexture_Luminance, ETextureKind_Image, 512, EFormat_L8, true},
        {ESharedTexture_BackBuffer, ETextureKind_BackBuffer, 0, EFormat_Unknown, false},
        {ESharedTexture_Depth, ETextureKind_DeviceDepth, 0, EFormat_Unknown, false},
        {ESharedTexture_RadialFalloff, ETextureKind_Image, 128, EFormat_A8R8G8B8, true},
    };
    std::set<uint64_t> keys;
    // Starting from kNoHandle makes the first comparison demand a real handle as well.
    PoolHandle previous = kNoHandle;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_slot);
        const PoolHandle handle = m_table.GetSlotTexture(c.m_slot);
        EXPECT_GT(handle, previous);   // made in slot order
        previous = handle;
        GpuTexture* texture = SlotTexture(c.m_slot);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDesc().m_kind, c.m_kind);
        EXPECT_EQ(texture->GetDesc().m_width, c.m_width);
        EXPECT_EQ(texture->GetDesc().m_format, c.m_format);
        EXPECT_EQ(texture->GetTexture() != nullptr, c.m_deviceTexture);
        EXPECT_EQ(Published(m_table.GetSlotKey(c.m_slot)), texture);
        keys.insert(m_table.GetSlotKey(c.m_slot));
    }
    // The back buffer and depth slots hold the device's own surfaces.
    DeviceRef<DeviceSurface> back(SlotTexture(ESharedTexture_BackBuffer)->GetSurface());
    DeviceRef<DeviceSurface> depth(SlotTexture(ESharedTexture_Depth)->GetSurface());
    EXPECT_NE(back.Get(), nullptr);
    EXPECT_NE(depth.Get(), nullptr);

    // Slot 4 is never filled; slot 8 has a key of its own but no texture until the capture.
    EXPECT_EQ(m_table.GetSlotTexture(ESharedTexture_Unused), kNoHandle);
    EXPECT_EQ(m_table.GetSlotTexture(ESharedTexture_ScreenCapture), kNoHandle);
    const uint64_t captureKey = m_table.GetSlotKey(ESharedTexture_ScreenCapture);
    EXPECT_GE(captureKey, ResourceRegistry::kFirstUniqueKey);
    EXPECT_EQ(Published(captureKey), nullptr);
    keys.insert(captureKey);
    // The seven filled slots and the capture slot make eight. A set drops duplicates, so a key
    // shared by two slots would lower the count.
    EXPECT_EQ(keys.size(), 8u);
    // ESharedTexture_Count is one past the last slot; an index out of range is answered like an
    // empty slot.
    EXPECT_EQ(m_table.GetSlotTexture(ESharedTexture_Count), kNoHandle);

    // Constant colours and the cleared luminance target.
    const auto allBytes = [](const NullDeviceTexture* texture, uint8_t value) {
        const std::span<const uint8_t> bytes = texture->GetLevelBytes(0);
        // all_of is true for an empty range, so a texture without bytes has to be turned away
        // first or it would pass for any colour.
        return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
    };
    EXPECT_TRUE(allBytes(SlotDeviceTexture(ESharedTexture_White), 255));
    EXPECT_TRUE(allBytes(SlotDeviceTexture(ESharedTexture_Black), 0));
    EXPECT_TRUE(allBytes(SlotDeviceTexture(ESharedTexture_Luminance), 0));
}

TEST_F(SharedTextureTableTest, ASlotWhoseTextureCannotBeMadeKeepsItsHandleAndKey)
{
    // The first texture made is the white one's.
    Graphics().QueueResult(EGraphicsCall_CreateTexture, kDeviceOutOfVideoMemory);
    // The queued failure is used up by the first CreateTexture call. Initialise still succeeds,
    // and the falloff slot made later gets its device texture as usual.
    ASSERT_TRUE(m_table.Initialise());
    GpuTexture* white = SlotTexture(ESharedTexture_White);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetTexture(), nullptr);
    EXPECT_EQ(Published(m_table.GetSlotKey(ESharedTexture_White)), white);
    ASSERT_NE(SlotTexture(ESharedTexture_RadialFalloff), nullptr);
    EXPECT_NE(SlotTexture(ESharedTexture_RadialFalloff)->GetTexture(), nullptr);
}

TEST_F(SharedTextureTableTest, ReleaseRemovesExactlyTheKeysOfSlotsHoldingATexture)
{
    const uint32_t before = m_registry.GetNodeCount();
    const int32_t liveBefore = Pools().GetTexturePool().GetLiveCount();
    ASSERT_TRUE(m_table.Initialise());
    // Initialise fills seven slots. The capture slot has a key from the start but publishes
    // nothing until its texture is made, which brings the count to 8.
    EXPECT_EQ(m_registry.GetNodeCount(), before + 7);
    EXPECT_EQ(Pools().GetTexturePool().GetLiveCount(), liveBefore + 7);
    ASSERT_NE(m_table.CreateScreenCaptureTexture(), kNoHandle);
    EXPECT_EQ(m_registry.GetNodeCount(), before + 8);

    // An unrelated entry survives the release.
    TextureReference other(0x1234, nullptr);
    ASSERT_TRUE(m_registry.Insert(EResourceCategory_TextureReference, &other));
    m_table.Release();
    // All eight entries of the table are gone and the one left over is the unrelated reference.
    EXPECT_EQ(m_registry.GetNodeCount(), before + 1);
    EXPECT_NE(m_registry.Find(0x1234, 0, EResourceCategory_TextureReference), nullptr);
    EXPECT_EQ(Pools().GetTexturePool().GetLiveCount(), liveBefore);
    for (uint32_t slot = 0; slot < ESharedTexture_Count; ++slot)
        EXPECT_EQ(m_table.GetSlotTexture(slot), kNoHandle) << slot;
    // The registry was given the address of a local, so the entry has to leave before the test
    // body ends; the registry itself lives on in the fixture.
    m_registry.Remove(0x1234, 0);
}

TEST_F(SharedTextureTableTest, TheScreenCaptureTextureComesAndGoesUnderSlotEightsKey)
{
    EXPECT_EQ(m_table.CreateScreenCaptureTexture(), kNoHandle);   // no table yet
    ASSERT_TRUE(m_table.Initialise());
    const uint64_t key = m_table.GetSlotKey(ESharedTexture_ScreenCapture);

    const PoolHandle capture = m_table.CreateScreenCaptureTexture();
    ASSERT_NE(capture, kNoHandle);
    // Asking again while the texture exists returns the same handle and makes no second texture.
    EXPECT_EQ(m_table.CreateScreenCaptureTexture(), capture);
    EXPECT_EQ(m_table.GetSlotTexture(ESharedTexture_ScreenCapture), capture);
    GpuTexture* texture = Pools().GetTexture(capture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Published(key), texture);
    EXPECT_EQ(texture->GetWidth(), 1024u);
    EXPECT_EQ(texture->GetHeight(), 512u);
    EXPECT_EQ(texture->GetDesc().m_format, EFormat_X8R8G8B8);

    m_table.ReleaseScreenCaptureTexture();
    EXPECT_EQ(m_table.GetSlotTexture(ESharedTexture_ScreenCapture), kNoHandle);
    EXPECT_EQ(Published(key), nullptr);
    EXPECT_EQ(Pools().GetTexture(capture), nullptr);
    // Releasing empties the slot, the registry entry and the pool handle but keeps the key, so the
    // next capture texture is published where users already look for it.
    EXPECT_EQ(m_table.GetSlotKey(ESharedTexture_ScreenCapture), key);
    ASSERT_NE(m_table.CreateScreenCaptureTexture(), kNoHandle);
    EXPECT_NE(Published(key), nullptr);
}

TEST_F(SharedTextureTableTest, TheScreenPairIsMadeOnceFromTheDeviceSurfaces)
{
    ASSERT_TRUE(m_table.Initialise());
    RenderTargetPair* pair = m_table.GetScreenTargetPair();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(m_table.GetScreenTargetPair(), pair);
    EXPECT_EQ(pair->GetKey(), 0x5555555555555555ull);
    // Both halves of the pair's key are 0x55555555, so this lookup reads the same in either order.
    EXPECT_EQ(m_registry.Find(0x55555555u, 0x55555555u, EResourceCategory_RenderTargetPair), pair);
    ASSERT_NE(Pools().GetTexture(pair->m_colour), nullptr);
    ASSERT_NE(Pools().GetTexture(pair->m_depth), nullptr);
    EXPECT_EQ(Pools().GetTexture(pair->m_colour)->GetDesc().m_kind, ETextureKind_BackBuffer);
    EXPECT_EQ(Pools().GetTexture(pair->m_depth)->GetDesc().m_kind, ETextureKind_DeviceDepth);

    // The device-bound textures let their surfaces go at a loss and take them again at the reset.
    LoseAndResetDevice();
    DeviceRef<DeviceSurface> back(Pools().GetTexture(pair->m_colour)->GetSurface());
    DeviceRef<DeviceSurface> slotBack(SlotTexture(ESharedTexture_BackBuffer)->GetSurface());
    EXPECT_NE(back.Get(), nullptr);
    EXPECT_NE(slotBack.Get(), nullptr);

    m_table.Release();
    // The pair is registered by the table, so Release has to take it out too. Searching any
    // category shows that nothing else is left under its key.
    EXPECT_EQ(m_registry.Find(0x55555555u, 0x55555555u, EResourceCategory_Any), nullptr);
}

TEST_F(SharedTextureTableTest, ATargetPairHasAColourTargetAndDepthSurfaceOfItsSize)
{
    const int32_t liveBefore = Pools().GetTexturePool().GetLiveCount();
    RenderTargetPairDesc desc;
    // The halves differ, so the lookup below as (0x42, 7) would not match a swapped key.
    desc.m_key = 0x0000000700000042ull;
    desc.m_width = 256;
    desc.m_height = 128;
    RenderTargetPair* pair = SharedTextureTable::CreateTargetPair(desc);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->GetKey(), desc.m_key);
    GpuTexture* colour = Pools().GetTexture(pair->m_colour);
    GpuTexture* depth = Pools().GetTexture(pair->m_depth);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(colour->GetDesc().m_kind, ETextureKind_RenderTarget);
    EXPECT_EQ(depth->GetDesc().m_kind, ETextureKind_DepthSurface);
    EXPECT_EQ(colour->GetWidth(), 256u);
    EXPECT_EQ(colour->GetHeight(), 128u);
    EXPECT_EQ(depth->GetWidth(), 256u);
    EXPECT_EQ(depth->GetHeight(), 128u);
    // The caller registers it.
    EXPECT_EQ(m_registry.Find(0x42, 7, EResourceCategory_Any), nullptr);

    SharedTextureTable::DestroyTargetPair(pair);
    // The pair brought its own colour and depth textures, and destroying it returns both to the
    // pool.
    EXPECT_EQ(Pools().GetTexturePool().GetLiveCount(), liveBefore);
}

TEST_F(SharedTextureTableTest, ASingleTextureRecordCarriesTheWholeFlagWord)
{
    // Resetting before and after keeps records of one test from filling the arena for another. The
    // material pointer must not be used after the second reset.
    FrameArena::Instance().Reset();
    RenderMaterial* material = SharedTextureTable::CreateSingleTextureRecord(72, 0, 0x00ABCD31u, 17);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_texture, 17u);
    EXPECT_EQ(material->m_renderBin, 72);
    EXPECT_EQ(material->m_blendMode, 0);
    EXPECT_EQ(material->m_renderFlags, 0x31);
    EXPECT_EQ(material->m_stateByte7, 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(material);
    uint32_t next = 0;
    uint16_t sortValue = 0xFFFF;
    uint16_t high = 0;
    // These fields are read by byte offset, so the test also fixes the record's layout. memcpy
    // avoids alignment and aliasing trouble.
    std::memcpy(&next, bytes + 12, sizeof(next));
    std::memcpy(&sortValue, bytes + 24, sizeof(sortValue));
    std::memcpy(&high, bytes + 26, sizeof(high));
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(sortValue, 0u);
    // The flag word is stored in two places: 0x31 in the flag byte and 0xABCD in the 16 bits at
    // offset 26. Shifting the latter by 8 and joining them gives 0x00ABCD31 again.
    EXPECT_EQ(uint32_t(material->m_renderFlags) | (uint32_t(high) << 8), 0x00ABCD31u);
    // Each call gives a record of its own.
    EXPECT_NE(SharedTextureTable::CreateSingleTextureRecord(72, 0, 0, 17), material);
    FrameArena::Instance().Reset();
}
}
