/*
 * Pins down the tables that turn a material into numbered blocks of Direct3D states. A render bin
 * gives one block, blend mode and flags give a list of further blocks, and a pass mode gives one
 * block or none. The bin's block is also an input to the flag choice, since some bins blend by
 * themselves. After these choices the tests check what the blocks hold, the defaults, and a digest
 * per block. No device or fixture is needed.
 */
#include "render/device/RenderStateBlocks.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

namespace
{
TEST(RenderStateBlocksTest, EveryRenderBinHasItsBlock)
{
    // bins -> block, as the bin table gives them
    const std::vector<std::pair<std::vector<uint32_t>, uint32_t>> table = {
        {{0, 9}, 4},          {{1, 13, 18}, 39},       {{2}, 21},         {{3}, 20},       {{4}, 41},
        {{5}, 40},            {{6}, 52},               {{7}, 48},         {{8}, 42},       {{11}, 7},
        {{12}, 5},            {{14, 23, 24}, 19},      {{15}, 13},        {{16}, 15},      {{19}, 2},
        {{20, 22, 27, 39}, 16}, {{21}, 17},            {{25}, 8},         {{26, 29}, 12},  {{28}, 10},
        {{30, 37}, 11},       {{31}, 26},              {{32, 33}, 47},    {{34}, 22},      {{38, 41}, 24},
        {{42}, 34},           {{43, 44}, 18},          {{53}, 77},        {{54}, 76},      {{56}, 31},
        {{57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, 30},
        {{72}, 29},
        {{73, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 92}, 28},
        {{74}, 32},           {{75}, 33},              {{91}, 35},
        {{10, 17, 35, 36, 40, 45, 46, 47, 48, 49, 50, 51, 52, 55, 93, 200, 0xFFFFFFFF}, 1},
    };
    // Collects the bins the table names, so that one from 0 to 92 left out of it fails the test.
    // Bins 93, 200 and 0xFFFFFFFF lie past that range and must fall back to block 1.
    std::set<uint32_t> covered;
    for (const auto& [bins, block] : table)
    {
        for (uint32_t bin : bins)
        {
            EXPECT_EQ(GetRenderBinBlock(bin), block) << "bin " << bin;
            covered.insert(bin);
        }
    }
    for (uint32_t bin = 0; bin <= 92; ++bin)
        EXPECT_TRUE(covered.count(bin)) << "bin " << bin << " missing from the table";
}

// m_binBlock is the block chosen for the bin, not the bin itself: 11 stands for bins 30 and 37.
struct FlagCase
{
    uint32_t m_blendMode;
    uint32_t m_flags;
    uint32_t m_binBlock;
    std::vector<uint32_t> m_expected;
};

class FlagBlocksTest : public testing::TestWithParam<FlagCase>
{
};

TEST_P(FlagBlocksTest, AreChosenInTheirOrder)
{
    const FlagCase& c = GetParam();
    // The function returns how many entries it filled and the rest stay uninitialised, so only the
    // first count are compared. Order matters: blocks 56 and 58, for example, both name state 171
    // with different values.
    uint32_t blocks[kMaxFlagBlocks];
    const uint32_t count = CollectFlagBlocks(c.m_blendMode, c.m_flags, c.m_binBlock, blocks);
    EXPECT_EQ(std::vector<uint32_t>(blocks, blocks + count), c.m_expected);
}

// Block 57 switches blending off. Blend modes 2 and 5 or flag 0x04 ask for it, unless flag 0x08 or
// 0x80 asks for a blend or the bin's block is 11 or 12. With mode 5 and flags 0x84, both the mode
// and 0x04 ask for 57, but 0x80 gives 58 in its place. The last case sets the upper 24 bits and
// gets just 62, 66, 74 and 75.
INSTANTIATE_TEST_SUITE_P(
    Materials, FlagBlocksTest,
    testing::Values(
        FlagCase{0, 0, 1, {}}, FlagCase{2, 0x08, 1, {56}}, // additive wins over the opaque blend mode
        FlagCase{2, 0, 1, {57}}, FlagCase{5, 0, 1, {57}}, FlagCase{0, 0x04, 1, {57}},
        FlagCase{5, 0x80 | 0x04, 1, {58}}, // reverse-subtract also counts as a blend
        FlagCase{2, 0, 11, {}},            // bins whose block blends by itself
        FlagCase{5, 0x04, 12, {}}, FlagCase{1, 0, 1, {55}}, FlagCase{4, 0x08, 1, {55, 56}}, FlagCase{0, 0x10, 1, {55}},
        FlagCase{3, 0x1FF | 0x4000 | 0x2000 | 0x1000 | 0x100000, 1, {55, 56, 58, 59, 60, 61, 62, 63, 66, 74, 75}},
        FlagCase{2, 0x40 | 0x20 | 0x01, 1, {57, 59, 60, 61}}, FlagCase{0, 0xFFFFFF00, 1, {62, 66, 74, 75}}),
    [](const testing::TestParamInfo<FlagCase>& entry) {
        return TestNames::Join("BlendMode", entry.param.m_blendMode, "Flags", entry.param.m_flags, "BinBlock",
                               entry.param.m_binBlock);
    });

// m_expected is signed because -1 means that the pass mode adds no block for this bin.
struct PassCase
{
    uint32_t m_passMode;
    uint32_t m_renderBin;
    int32_t m_expected;
};

class PassModeBlockTest : public testing::TestWithParam<PassCase>
{
};

TEST_P(PassModeBlockTest, SelectsItsBlock)
{
    const PassCase& c = GetParam();
    EXPECT_EQ(GetPassModeBlock(c.m_passMode, c.m_renderBin), c.m_expected);
}

// The bin can veto or change the pass block. Mode 2 gives 50 for bins 1 and 6, 51 for bin 19 and
// nothing for bins 4, 5, 21 and 53, while mode 16 gives 53 even for bin 4. Bin 6 is refused by
// mode 17 yet accepted by mode 2, so the modes do not share one list of excluded bins.
INSTANTIATE_TEST_SUITE_P(
    Passes, PassModeBlockTest,
    testing::Values(PassCase{3, 1, 22}, PassCase{4, 30, 22}, PassCase{5, 1, 23}, PassCase{7, 1, 36},
                    PassCase{8, 19, 37}, PassCase{9, 1, 49}, PassCase{10, 1, 9}, PassCase{11, 1, 25},
                    PassCase{12, 1, 27}, PassCase{17, 1, 6}, PassCase{3, 4, -1}, PassCase{17, 6, -1},
                    PassCase{9, 7, -1}, // alpha-only bins keep their states
                    PassCase{2, 1, 50}, PassCase{2, 6, 50}, PassCase{2, 19, 51}, PassCase{2, 4, -1}, PassCase{2, 5, -1},
                    PassCase{2, 21, -1}, PassCase{2, 53, -1}, PassCase{16, 4, 53}, PassCase{16, 1, 53},
                    PassCase{0, 1, -1}, PassCase{1, 1, -1}, PassCase{6, 1, -1}, PassCase{13, 1, -1}),
    [](const testing::TestParamInfo<PassCase>& entry) {
        return TestNames::Join("PassMode", entry.param.m_passMode, "RenderBin", entry.param.m_renderBin, "Expected",
                               entry.param.m_expected);
    });

// Copies the pairs into std::pair values, which vectors can compare with == and googletest can
// print. Order and repeated states are kept.
std::vector<std::pair<uint32_t, uint32_t>> Pairs(std::span<const RenderStatePair> pairs)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const RenderStatePair& pair : pairs)
        out.emplace_back(pair.m_state, pair.m_value);
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> Pairs(std::span<const SamplerStatePair> pairs)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const SamplerStatePair& pair : pairs)
        out.emplace_back(pair.m_state, pair.m_value);
    return out;
}

TEST(RenderStateBlocksTest, BlocksHoldTheirStatesInOrder)
{
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    // D3D numbers: ZFUNC 23, ALPHABLENDENABLE 27, ALPHATESTENABLE 15, ALPHAFUNC 25, ALPHAREF 24, FOGENABLE 28,
    // STENCIL* 52-59, COLORWRITEENABLE 168, CULLMODE 22, ZWRITEENABLE 14, BLENDOP 171, SRCBLEND 19, DESTBLEND 20.
    EXPECT_EQ(Pairs(GetStateBlockData(17).m_renderStates),
              (P{{23, 4}, {28, 1}, {27, 1}, {15, 1}, {25, 5}, {24, 2}, {52, 1}, {56, 3}, {55, 1}, {54, 1}, {53, 1},
                 {57, 1}, {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF}}));
    // State 52 appears twice and both entries must be there, as the whole list is compared. The
    // block writes no colour or depth and decrements the stencil (55 is 8). It culls with mode 2,
    // while block 23 ends with 3, the opposite winding.
    EXPECT_EQ(Pairs(GetStateBlockData(22).m_renderStates),
              (P{{28, 0}, {52, 1}, {27, 0}, {15, 0}, {25, 8}, {14, 0}, {52, 1}, {23, 5}, {56, 8}, {54, 1}, {53, 1},
                 {57, 1}, {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF}, {168, 0}, {55, 8}, {22, 2}}));
    EXPECT_EQ(Pairs(GetStateBlockData(23).m_renderStates).back(), (std::pair<uint32_t, uint32_t>{22, 3}));
    EXPECT_EQ(Pairs(GetStateBlockData(56).m_renderStates), (P{{171, 1}, {19, 5}, {20, 2}}));
    EXPECT_EQ(Pairs(GetStateBlockData(57).m_renderStates), (P{{27, 0}, {15, 0}}));
    // Differs from block 56 in the blend operation alone: 1 adds the source to the target, 3
    // subtracts it from the target.
    EXPECT_EQ(Pairs(GetStateBlockData(58).m_renderStates), (P{{171, 3}, {19, 5}, {20, 2}}));
    // Source factor 9 is the target's colour and destination factor 1 is zero, so this block
    // multiplies the target by the drawn colour.
    EXPECT_EQ(Pairs(GetStateBlockData(77).m_renderStates),
              (P{{15, 0}, {27, 1}, {168, 15}, {19, 9}, {20, 1}, {28, 0}, {7, 0}}));
    // Sampler states: ADDRESSU 1, ADDRESSV 2, ADDRESSW 3 (CLAMP 3); MAGFILTER 5, MINFILTER 6, MIPFILTER 7 (LINEAR 2).
    EXPECT_EQ(Pairs(GetStateBlockData(5).m_samplerStates), (P{{6, 2}, {5, 2}, {7, 2}}));
    EXPECT_EQ(Pairs(GetStateBlockData(29).m_samplerStates), (P{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(Pairs(GetStateBlockData(48).m_samplerStates), (P{{5, 2}}));
    EXPECT_TRUE(GetStateBlockData(59).m_renderStates.empty());
    EXPECT_EQ(Pairs(GetStateBlockData(60).m_samplerStates), (P{{2, 3}, {3, 3}}));
}

TEST(RenderStateBlocksTest, ExactlyTheBlocksOfTheSetHoldStates)
{
    const std::set<uint32_t> defined = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22,
                                        23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 47,
                                        48, 49, 50, 51, 52, 53, 55, 56, 57, 58, 59, 60, 61, 62, 63, 66, 74, 75, 76, 77};
    // Runs two ids past the end: with 78 blocks, 78 and 79 must also return empty data, just as
    // unused ids such as 0, 3 and 14 do.
    for (uint32_t block = 0; block < kStateBlockCount + 2; ++block)
    {
        const StateBlockData& data = GetStateBlockData(block);
        const bool holds = !data.m_renderStates.empty() || !data.m_samplerStates.empty();
        EXPECT_EQ(holds, defined.count(block) == 1) << "block " << block;
    }
}

TEST(RenderStateBlocksTest, TheDefaultsAreTheFixedPipelinesStartingPoint)
{
    const std::span<const RenderStatePair> render = GetDefaultRenderStates();
    ASSERT_EQ(render.size(), 42u);
    EXPECT_EQ(render.front().m_state, ERenderState_ClipPlaneEnable);
    EXPECT_EQ(render.front().m_value, 1u);
    EXPECT_EQ(render.back().m_state, ERenderState_BlendOp);
    // Returns the first value listed for the state. A state missing from the defaults gives
    // 0xDEADBEEF, which none of the checks below expects, so they fail.
    const auto valueOf = [&](ERenderState state) {
        for (const RenderStatePair& pair : render)
        {
            if (pair.m_state == state)
                return pair.m_value;
        }
        return 0xDEADBEEFu;
    };
    EXPECT_EQ(valueOf(ERenderState_FogColour), 0xFF80FF80u);
    // Values are 32-bit integers, so a float is stored as its bit pattern: 1.0f is 0x3F800000.
    EXPECT_EQ(valueOf(ERenderState_FogEnd), std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(valueOf(ERenderState_CullMode), uint32_t(ECullMode_CW));
    EXPECT_EQ(valueOf(ERenderState_DiffuseMaterialSource), 1u);
    EXPECT_EQ(valueOf(ERenderState_SpecularMaterialSource), 2u);
    EXPECT_EQ(GetDefaultTextureStageStates().size(), 6u);
    EXPECT_EQ(GetDefaultSamplerStates().size(), 7u);
}

// A digest of every block's states, in request order, as the tables held them when they were
// written state by state; a change to the way the tables are built must leave every block alike.
uint64_t Digest(uint64_t hash, uint32_t value)
{
    // One FNV-1a step per byte, lowest byte first. Shifting the bytes out of the value gives the
    // same digest on either byte order.
    for (uint32_t byte = 0; byte < 4; ++byte)
    {
        hash ^= (value >> (8 * byte)) & 0xFFu;
        hash *= 1099511628211ull;
    }
    return hash;
}

uint64_t BlockDigest(const StateBlockData& data)
{
    uint64_t hash = 14695981039346656037ull;
    // Each list is preceded by its length, so moving a pair from the end of the render states to
    // the start of the sampler states changes the digest. An empty block still hashes two zero
    // counts.
    hash = Digest(hash, uint32_t(data.m_renderStates.size()));
    for (const RenderStatePair& pair : data.m_renderStates)
        hash = Digest(Digest(hash, uint32_t(pair.m_state)), pair.m_value);
    hash = Digest(hash, uint32_t(data.m_samplerStates.size()));
    for (const SamplerStatePair& pair : data.m_samplerStates)
        hash = Digest(Digest(hash, uint32_t(pair.m_state)), pair.m_value);
    return hash;
}

TEST(RenderStateBlocksTest, EveryBlockHoldsTheStatesItHeldBefore)
{
    // Indexed by block id, so the entries must stay in id order. 0xa8c7f832281a39c5 is the digest
    // of an empty block and stands at the ids absent from the defined set above. An entry left out
    // would be zero and fail, so raising kStateBlockCount calls for new digests here.
    constexpr uint64_t kRecorded[kStateBlockCount] = {
    0xa8c7f832281a39c5ull, // 0
    0x0c577391ecada31eull, // 1
    0xb6f4f2f1b2f590e7ull, // 2
    0xa8c7f832281a39c5ull, // 3
    0x3bb9ff8f85ac15b2ull, // 4
    0x92756100e7057b01ull, // 5
    0x329f371d5e008e94ull, // 6
    0x741891879c1799ceull, // 7
    0xfe33fa698788f627ull, // 8
    0x3d71e7128aa8cb4dull, // 9
    0x47b0e1067987f951ull, // 10
    0xcb5e2fa9fefe1c4bull, // 11
    0x4250be300de638f2ull, // 12
    0x539d24c081c0d3afull, // 13
    0xa8c7f832281a39c5ull, // 14
    0x1d17af1a07ef4d3bull, // 15
    0x1db41716ccb7e5ffull, // 16
    0xb8758b2800f8a94dull, // 17
    0xb35ca5e570ca0aefull, // 18
    0xcb7a3787753adb72ull, // 19
    0xcb7a3787753adb72ull, // 20
    0xc0c3c1fbabea079cull, // 21
    0x9a14e3efc58e9540ull, // 22
    0xc225c72b842924ceull, // 23
    0x4cdd00a6b96582cfull, // 24
    0xc6e3df81a4cb3671ull, // 25
    0xceffdc4abe9e8edaull, // 26
    0x043179dee896fc4full, // 27
    0x84c432487b4b5549ull, // 28
    0xa7584b910321e9b8ull, // 29
    0x20e5145f7c0522dfull, // 30
    0x2269208f3f1686feull, // 31
    0x0ab603e459f5f7bfull, // 32
    0x6ae2ee96cc4a2f72ull, // 33
    0x2d97e49b475a2045ull, // 34
    0x626852786606b9f8ull, // 35
    0xcc4c0c5574fa1137ull, // 36
    0x6a809349e3baa6ceull, // 37
    0xa8c7f832281a39c5ull, // 38
    0xdc8f831631b1540cull, // 39
    0xd6ea390c588f2306ull, // 40
    0x60d13e75635a5ca7ull, // 41
    0x869a4ce12a9c1afeull, // 42
    0xa8c7f832281a39c5ull, // 43
    0xa8c7f832281a39c5ull, // 44
    0xa8c7f832281a39c5ull, // 45
    0xa8c7f832281a39c5ull, // 46
    0xa1842d2380ace54eull, // 47
    0x3f23c7926fe88be7ull, // 48
    0x43412203b88866eaull, // 49
    0x1238e030bd4335bfull, // 50
    0x29ebfcdba263c4feull, // 51
    0xdcc30fab65eca09dull, // 52
    0x5f08f514b78f9328ull, // 53
    0xa8c7f832281a39c5ull, // 54
    0xc1ce03bf5020aff3ull, // 55
    0xfdbcccc6baf2838cull, // 56
    0x77d5def38f6dc893ull, // 57
    0x3e444bd9c0a59d8eull, // 58
    0x51d20f2a67563266ull, // 59
    0x1e72f4aad0958f46ull, // 60
    0xf8b71fb36ebfa04aull, // 61
    0x8fecf89ef779ef8bull, // 62
    0xf8b71fb36ebfa04aull, // 63
    0xa8c7f832281a39c5ull, // 64
    0xa8c7f832281a39c5ull, // 65
    0x0023b7e6ddafd7c0ull, // 66
    0xa8c7f832281a39c5ull, // 67
    0xa8c7f832281a39c5ull, // 68
    0xa8c7f832281a39c5ull, // 69
    0xa8c7f832281a39c5ull, // 70
    0xa8c7f832281a39c5ull, // 71
    0xa8c7f832281a39c5ull, // 72
    0xa8c7f832281a39c5ull, // 73
    0x27b6e9b3b60dc735ull, // 74
    0x27b6e9b3b60dc735ull, // 75
    0x1e06b5ca6d8ff611ull, // 76
    0x3f09b5aecc0ec0e4ull, // 77
    };
    // A failure tells which block changed but not which state. Reordering two different states
    // fails as well.
    for (uint32_t block = 0; block < kStateBlockCount; ++block)
        EXPECT_EQ(BlockDigest(GetStateBlockData(block)), kRecorded[block]) << "block " << block;
}
}
