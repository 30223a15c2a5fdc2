/*
 * Checks how KeyForPacket turns a packet, its geometry and an optional material into a sort key.
 * Each case names the source of bin and order: a pass record of the material, the Substance
 * block's material, or neither. The test body builds both sources every time but attaches only the
 * one the case asks for, then compares the whole key with one composed by SortKey. View, vertex
 * buffer, frame and draw-once flag are the same in all cases, so a difference comes from the
 * source, bin, order, effect type or depth.
 */
#include "render/queue/RenderQueueKey.h"

#include "render/effects/EffectKey.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/ParameterSet.h"
#include "render/core/RenderHandleTables.h"
#include "render/effects/RenderPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum EKeySource
{
    EKeySource_PassRecord,       ///< the packet carries parameter sets: the material's pass record
    EKeySource_NoMaterial,       ///< a simple effect without a Substance material
    EKeySource_SpriteMaterial,   ///< a simple effect with the Substance block's material
};

struct KeyCase
{
    const char* m_name;
    EKeySource m_source;
    uint32_t m_bin;           ///< of the pass record or the sprite material
    uint32_t m_order;         ///< the record's component mask or the material's sort value
    uint32_t m_effectType;
    float m_depth;
    RenderSortKey m_expected;
};

/// Every case is submitted by view 19 (group 3) with the draw-once flag and vertex buffer 0x85.
constexpr uint32_t kView = 19;
// The group is the low four bits of the view index: 19 & 15 = 3.
constexpr uint32_t kGroup = 3;
constexpr PoolHandle kVertexBuffer = 0x85;
// The key has seven bits for the buffer: 0x85 & 0x7F = 0x05.
constexpr uint32_t kBufferOrder = 0x05;
constexpr uint32_t kFrame = 3;       // variant 1 of 2
constexpr uint32_t kPassIndex = 1;   // so the record at 1 * 6 + 1
// In the last bins the order field holds 15 minus the view group, here 12, so a higher group gets
// a smaller order value.
constexpr uint32_t kLastBinsOrder = 15 - kGroup;

class KeyForPacketTest : public testing::TestWithParam<KeyCase>
{
};

// The test names are only "Case" and an index, because the descriptions contain characters that
// googletest does not accept in names; m_name is printed on failure instead.
TEST_P(KeyForPacketTest, BuildsTheKeyFromTheRightRecord)
{
    const KeyCase& c = GetParam();
    RenderPacket packet{};
    packet.m_kind = ERenderPacketKind_Model;
    packet.m_viewIndex = kView;
    packet.m_effectType = c.m_effectType;
    packet.m_depth = c.m_depth;
    packet.m_flags = RenderPacket::kDrawOnceFlag;
    packet.m_frame = kFrame;
    packet.m_passIndex = kPassIndex;
    packet.m_sortHashSource = 0xABCD;   // accepted by the key builder, never in the key
    GeometryRecord geometry{};
    geometry.m_vertexBuffer = kVertexBuffer;

    // Every other record holds bin 5 and mask 1, so picking the wrong one shows.
    std::vector<MaterialPassBlock> blocks(2 * MaterialParameterSet::kPassCount);
    for (MaterialPassBlock& block : blocks)
    {
        block.m_renderBin = 5;
        block.m_effectKey = EffectKey(1, EEffectType_Uber);
    }
    // Frame 3 with 2 variants selects variant 3 % 2 = 1, and pass index 1 selects the second
    // record inside that variant.
    blocks[1 * MaterialParameterSet::kPassCount + kPassIndex].m_renderBin = c.m_bin;
    blocks[1 * MaterialParameterSet::kPassCount + kPassIndex].m_effectKey = EffectKey(c.m_order, EEffectType_Uber);
    MaterialParameterSet set(1, 0);
    set.m_variantCount = 2;
    set.m_passBlocks = blocks.data();
    ParameterSetList sets{};

    RenderMaterial sprite;
    sprite.m_renderBin = static_cast<uint8_t>(c.m_bin);
    // The sort value is stored low byte first: 0x1234 becomes 0x34 here and 0x12 in the next byte.
    sprite.m_shading[16] = static_cast<uint8_t>(c.m_order);        // bytes 24 and 25 of the record
    sprite.m_shading[17] = static_cast<uint8_t>(c.m_order >> 8);
    SubstanceBlock substance{};
    substance.m_material = &sprite;

    // For EKeySource_NoMaterial this stays null and the component mask stays 0, so the builder has
    // neither source and must fall back to bin 0 ordered by effect type.
    const MaterialParameterSet* material = nullptr;
    if (c.m_source == EKeySource_PassRecord)
    {
        packet.m_componentMask = PacketComponentBit(EPacketComponent_ParameterBlock);
        packet.m_blocks[EPacketComponent_ParameterBlock] = &sets;
        material = &set;
    }
    else if (c.m_source == EKeySource_SpriteMaterial)
    {
        packet.m_componentMask = PacketComponentBit(EPacketComponent_Substance);
        packet.m_blocks[EPacketComponent_Substance] = &substance;
    }
    EXPECT_EQ(KeyForPacket(packet, &geometry, material), c.m_expected) << c.m_name;
}

// The order field has 15 bits, so mask 0x1ABCD & 0x7FFF gives 0x2BCD. Bin 42 moves to 39 unless
// the effect type is 1; with a pass record it also stays at depth -999.9, while a sprite material
// ignores that depth and still moves. Bin 23 clears order, buffer and draw-once, so such entries
// of one view group share a single key. Bins 60 and 70 replace the material's own order by the
// reversed view group.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyForPacketTest,
    testing::Values(
        KeyCase{"record bin and the low 15 bits of its mask", EKeySource_PassRecord, 20, 0x1ABCD, 8, 5.0f,
                SortKey(kGroup, 20, 0x2BCD, kBufferOrder, 0, true)},
        KeyCase{"record in the last bins orders views in reverse", EKeySource_PassRecord, 60, 0x30, 8, 5.0f,
                SortKey(kGroup, 60, kLastBinsOrder, kBufferOrder, 0, true)},
        KeyCase{"record bin 42 moves to 39", EKeySource_PassRecord, 42, 0x30, 8, 5.0f,
                SortKey(kGroup, 39, 0x30, kBufferOrder, 0, true)},
        KeyCase{"record bin 42 stays for sprites", EKeySource_PassRecord, 42, 0x30, 1, 5.0f,
                SortKey(kGroup, 42, 0x30, kBufferOrder, 0, true)},
        KeyCase{"record bin 42 stays at depth -999.9", EKeySource_PassRecord, 42, 0x30, 8, -999.9f,
                SortKey(kGroup, 42, 0x30, kBufferOrder, 0, true)},
        KeyCase{"record bin 23 drops effect, buffer and draw-once", EKeySource_PassRecord, 23, 0x30, 8, 5.0f,
                SortKey(kGroup, 23, 0, 0, 0, false)},
        KeyCase{"no material: bin 0 ordered by effect type", EKeySource_NoMaterial, 0, 0, 2, 5.0f,
                SortKey(kGroup, 0, 2, kBufferOrder, 0, true)},
        KeyCase{"sprite material bin and sort value", EKeySource_SpriteMaterial, 30, 0x1234, 2, 5.0f,
                SortKey(kGroup, 30, 0x1234, kBufferOrder, 0, true)},
        KeyCase{"sprite material bin 42 moves to 39 for particles", EKeySource_SpriteMaterial, 42, 7, 2, -999.9f,
                SortKey(kGroup, 39, 7, kBufferOrder, 0, true)},
        KeyCase{"sprite material bin 42 stays for sprites", EKeySource_SpriteMaterial, 42, 7, 1, 5.0f,
                SortKey(kGroup, 42, 7, kBufferOrder, 0, true)},
        KeyCase{"sprite material in the last bins orders views in reverse", EKeySource_SpriteMaterial, 70, 7, 2,
                5.0f, SortKey(kGroup, 70, kLastBinsOrder, kBufferOrder, 0, true)}),
    [](const testing::TestParamInfo<KeyCase>& entry) { return "Case" + std::to_string(entry.index); });
}
