/*
 * Checks how render packets are sized, laid out and numbered. A component mask selects the blocks:
 * BlockSize turns it into bytes and a block count, and AllocPacket places owned blocks behind the
 * header or points at shared ones. The fixture resets the FrameArena and the id counter, both
 * shared between tests, so that ids start from 0 each time.
 */
#include "render/device/FrameArena.h"
#include "render/effects/ParameterSet.h"
#include "render/effects/RenderPacket.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
constexpr uint32_t Bit(EPacketComponent component)
{
    return PacketComponentBit(component);
}

// Byte distance of a block from the start of its packet. It has meaning only for blocks the packet
// owns, since shared ones lie outside it and absent ones are null.
uint32_t Offset(const RenderPacket& packet, EPacketComponent component)
{
    return uint32_t(static_cast<const uint8_t*>(packet.GetBlock(component)) - reinterpret_cast<const uint8_t*>(&packet));
}

class RenderPacketTest : public testing::Test
{
protected:
    RenderPacketTest()
    {
        FrameArena::Instance().Reset();
        ResetRenderPacketIds();
    }
};

struct BlockSizeCase
{
    uint32_t m_mask;
    uint32_t m_bytes;
    uint32_t m_count;
};

TEST(BlockSizeTest, SumsTheBlockSizesOfTheSetBits)
{
    // For example, 0x88 sets bits 3 and 7, which gives 112 + 32 = 144 bytes in 2 blocks, and 0x8C
    // adds the 80 bytes of bit 2. The size for bit 16 is the list's sizeof rounded up to a
    // multiple of 16.
    const BlockSizeCase cases[] = {
        {0x88, 144, 2},
        {0x8C, 224, 3},
        {0x0, 0, 0},
        {0x400, 1424, 1},
        {0x10000, uint32_t(sizeof(ParameterSetList) + 15) / 16 * 16, 1},
        {0xFFFE0000u, 0, 0},   // no component above bit 16
    };
    for (const BlockSizeCase& c : cases)
    {
        // Starts at a number that no case expects, so a count left unwritten, say for an empty
        // mask, would fail.
        uint32_t count = 99;
        EXPECT_EQ(BlockSize(c.m_mask, count), c.m_bytes) << std::hex << c.m_mask;
        EXPECT_EQ(count, c.m_count) << std::hex << c.m_mask;
    }
    uint32_t all = 0;
    // The terms stand in bit order from bit 0. The final 64 is the rounded ParameterSetList, so
    // this literal must follow if that type outgrows it.
    EXPECT_EQ(BlockSize(kAllPacketComponents, all), 128u + 32 + 80 + 112 + 256 + 16 + 32 + 32 + 48 + 16 + 1424 + 16 +
                                                        16 + 48 + 112 + 32 + 64);
    EXPECT_EQ(all, 17u);
}

TEST_F(RenderPacketTest, OwnedBlocksFollowTheHeaderFromTheHighestBitDown)
{
    // The order of the names here has no influence on the layout. The blocks before lighting take
    // 32 + 16 + 112 + 32 = 192 bytes, and its own 128 bring the packet to header + 320.
    const uint32_t mask = Bit(EPacketComponent_Lighting) | Bit(EPacketComponent_Fog) | Bit(EPacketComponent_Transform) |
                          Bit(EPacketComponent_UVScaleTransform) | Bit(EPacketComponent_Substance);
    const RenderPacket* const packet = AllocPacket(mask, nullptr, 0);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(packet) % 16, 0u);
    const uint32_t header = kRenderPacketHeaderBytes;
    EXPECT_EQ(Offset(*packet, EPacketComponent_Substance), header);
    EXPECT_EQ(Offset(*packet, EPacketComponent_UVScaleTransform), header + 32);
    EXPECT_EQ(Offset(*packet, EPacketComponent_Transform), header + 32 + 16);
    EXPECT_EQ(Offset(*packet, EPacketComponent_Fog), header + 32 + 16 + 112);
    EXPECT_EQ(Offset(*packet, EPacketComponent_Lighting), header + 32 + 16 + 112 + 32);
    EXPECT_EQ(packet->m_totalSize, header + 32 + 16 + 112 + 32 + 128);
    EXPECT_EQ(packet->m_componentMask, mask);
    EXPECT_EQ(packet->m_sharedMask, 0u);
    EXPECT_EQ(packet->m_kind, uint32_t(ERenderPacketKind_Plain));
    EXPECT_EQ(packet->GetBlock(EPacketComponent_Camera), nullptr);
}

TEST_F(RenderPacketTest, SharedBlocksArePointedAtAndOwnNoMemory)
{
    void* shared[EPacketComponent_Count] = {};
    shared[EPacketComponent_Lighting] = AllocBlock(Bit(EPacketComponent_Lighting));
    shared[EPacketComponent_Fog] = AllocBlock(Bit(EPacketComponent_Fog) | Bit(EPacketComponent_Camera));
    ASSERT_NE(shared[EPacketComponent_Lighting], nullptr);
    ASSERT_NE(shared[EPacketComponent_Fog], nullptr);
    const uint32_t both = Bit(EPacketComponent_Lighting) | Bit(EPacketComponent_Fog);

    const uint32_t before = FrameArena::Instance().GetOffset();
    const RenderPacket* const packet = AllocPacket(both, shared, both);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->m_totalSize, kRenderPacketHeaderBytes);
    // The 16 spare bytes leave room for alignment, yet a copy of the 128-byte lighting block would
    // still exceed the limit.
    EXPECT_LE(FrameArena::Instance().GetOffset() - before, kRenderPacketHeaderBytes + 16);
    EXPECT_EQ(packet->GetBlock(EPacketComponent_Lighting), shared[EPacketComponent_Lighting]);
    EXPECT_EQ(packet->GetBlock(EPacketComponent_Fog), shared[EPacketComponent_Fog]);
    EXPECT_EQ(packet->m_sharedMask, both);
    EXPECT_EQ(packet->m_sharedCount, 2u);
    EXPECT_EQ(AllocBlock(0), nullptr);
}

TEST_F(RenderPacketTest, PacketIdsCountUpUntilReset)
{
    EXPECT_EQ(AllocPacket(0, nullptr, 0)->m_id, 0u);
    EXPECT_EQ(AllocPacket(0, nullptr, 0)->m_id, 1u);
    ResetRenderPacketIds();
    // Parameter packets draw from the same counter, so without the reset this id would be 2.
    EXPECT_EQ(AllocParameterPacket()->m_id, 0u);
}

TEST_F(RenderPacketTest, AParameterPacketCarriesOnlyAnEmptySetList)
{
    const RenderPacket* const packet = AllocParameterPacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->m_componentMask, Bit(EPacketComponent_ParameterBlock));
    EXPECT_EQ(packet->m_totalSize, kRenderPacketHeaderBytes + kPacketBlockBytes[EPacketComponent_ParameterBlock]);
    EXPECT_EQ(Offset(*packet, EPacketComponent_ParameterBlock), kRenderPacketHeaderBytes);
    ASSERT_NE(packet->Get<EPacketComponent_ParameterBlock>(), nullptr);
    // The list must come out empty from the allocation itself, since nothing here calls Clear on
    // it.
    EXPECT_EQ(packet->Get<EPacketComponent_ParameterBlock>()->GetCount(), 0u);
    EXPECT_FALSE(packet->IsDrawOnce());
}
} // namespace
