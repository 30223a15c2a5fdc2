// Which state blocks a material's render bin, blend mode, render flag word and pass mode select,
// and the hand-over of the blocks and defaults to the cache. The blocks are in
// RenderStateBlockTable.cpp, the defaults in RenderStateDefaults.cpp.

#include "render/device/RenderStateBlocks.h"

#include "render/device/RenderFlags.h"
#include "render/device/RenderStateCache.h"
#include "render/queue/RenderPass.h"

namespace
{
// Render bin -> block, for bins 0 to 92.

constexpr uint8_t kBinBlocks[] = {
    4,  39, 21, 20, 41, 40, 52, 48, 42, 4,  // bins 0-9
    1,  7,  5,  39, 19, 13, 15, 1,  39, 2,  // bins 10-19
    16, 17, 16, 19, 19, 8,  12, 16, 10, 12, // bins 20-29
    11, 26, 47, 47, 22, 1,  1,  11, 24, 16, // bins 30-39
    1,  24, 34, 18, 18, 1,  1,  1,  1,  1,  // bins 40-49
    1,  1,  1,  77, 76, 1,  31, 30, 30, 30, // bins 50-59
    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, // bins 60-69
    30, 30, 29, 28, 32, 33, 28, 28, 28, 28, // bins 70-79
    28, 28, 28, 28, 28, 28, 28, 28, 28, 28, // bins 80-89
    28, 35, 28,                             // bins 90-92
};
// The entries are one byte each, so sizeof gives the entry count: 93 entries make 92 the last bin.
// The bound follows the table as it grows, but a wider element type would break it.
constexpr uint32_t kLastMappedBin = sizeof(kBinBlocks) - 1;
constexpr uint32_t kUnmappedBinBlock = 1;
} // namespace

uint32_t GetRenderBinBlock(uint32_t renderBin)
{
    // The bin is unsigned, so this one comparison keeps the index inside the table: bin 26 gives
    // block 12, bin 92 gives block 28, bin 93 falls back to block 1.
    return renderBin <= kLastMappedBin ? kBinBlocks[renderBin] : kUnmappedBinBlock;
}

// Tests each flag in a fixed order and appends its block, so the order of the tests is the order
// in which ApplyMaterialState applies the blocks. Blend mode 1 with flags 0 gives just block 55;
// blend mode 0 with flags 0 gives none.
uint32_t CollectFlagBlocks(uint32_t blendMode, uint32_t renderFlags, uint32_t binBlock,
                           uint32_t (&blocks)[kMaxFlagBlocks])
{
    uint32_t count = 0;
    // No bounds check here: there are twelve add calls below and none repeats, so the 13 entries
    // of the array suffice. A new flag block may need a larger kMaxFlagBlocks.
    const auto add = [&](uint32_t block) { blocks[count++] = block; };

    if ((renderFlags & RenderFlag::kTwoSided) != 0 || blendMode == EBlendMode_TwoSided ||
        blendMode == EBlendMode_TwoSidedFlagged)
        add(StateBlock::kTwoSided);
    // A blend chosen by the flags or by the bin's own block wins over the opaque blend modes.
    bool blendChosen = false;
    if ((renderFlags & RenderFlag::kAdditive) != 0)
    {
        add(StateBlock::kAdditive);
        blendChosen = true;
    }
    // Tested independently of the additive flag: with both set, both blocks are added and this one
    // is applied second.
    if ((renderFlags & RenderFlag::kReverseSubtract) != 0)
    {
        add(StateBlock::kReverseSubtract);
        blendChosen = true;
    }
    // Adds nothing, since the bin's block is already applied by the caller; it only holds back the
    // blend-off block below. Bins 26 and 29 (block 12) and 30 and 37 (block 11) come this way.
    if (binBlock == StateBlock::kBlendNoCull || binBlock == StateBlock::kBlendNoDepthWrite)
        blendChosen = true;
    // Even the blend-off flag yields to a chosen blend: blend mode 2 with block 1 and flags 0 adds
    // block 57, but with block 12 it adds nothing.
    if (!blendChosen &&
        ((renderFlags & RenderFlag::kBlendOff) != 0 || blendMode == EBlendMode_Opaque || blendMode == EBlendMode_OpaqueTwoSided))
        add(StateBlock::kBlendAndAlphaTestOff);
    if ((renderFlags & RenderFlag::kClampU) != 0)
        add(StateBlock::kClampU);
    if ((renderFlags & RenderFlag::kClampVW) != 0)
        add(StateBlock::kClampVW);
    if ((renderFlags & RenderFlag::kZWriteOff01) != 0)
        add(StateBlock::kZWriteOffFlag01);
    if ((renderFlags & RenderFlag::kZAlways) != 0)
        add(StateBlock::kZAlways);
    if ((renderFlags & RenderFlag::kZWriteOff02) != 0)
        add(StateBlock::kZWriteOffFlag02);
    if ((renderFlags & RenderFlag::kAlphaCutout) != 0)
        add(StateBlock::kAlphaCutout);
    if ((renderFlags & RenderFlag::kMultisampleOff2000) != 0)
        add(StateBlock::kMultisampleOffFlag2000);
    if ((renderFlags & RenderFlag::kMultisampleOff1000) != 0)
        add(StateBlock::kMultisampleOffFlag1000);
    return count;
}

// Uses two switches because the bins left alone differ by pass: the main pass has its own list,
// the colour-write pass has none, and the remaining passes share the destination-alpha list
// between the switches. The caller applies the result only when it is not negative.
int32_t GetPassModeBlock(uint32_t passMode, uint32_t renderBin)
{
    constexpr int32_t kNone = -1;
    switch (passMode)
    {
    case ERenderPassId_Main:
        // These bins set up the stencil themselves.
        if (renderBin == kRenderBinDestAlphaAdd || renderBin == kRenderBinDestAlphaStencilTest ||
            renderBin == kRenderBinWhereStencilMarked || renderBin == kRenderBinMultiply)
            return kNone;
        return renderBin == kRenderBinStencilMarked ? int32_t(StateBlock::kStencilWriteOne)
                                                    : int32_t(StateBlock::kStencilWriteZero);
    case ERenderPassId_ColourWriteAll: return int32_t(StateBlock::kColourWriteAll);
    default: break;
    }
    // These bins draw only into destination alpha and keep their own states in the other passes.
    if (renderBin == kRenderBinDestAlphaAdd || renderBin == kRenderBinDestAlphaUnmarked ||
        renderBin == kRenderBinDestAlphaMark)
        return kNone;
    switch (passMode)
    {
    case ERenderPassId_ShadowVolumeDecrement:
    case ERenderPassId_ShadowFirst: return int32_t(StateBlock::kShadowVolumeDecrement);
    case ERenderPassId_ShadowSecond: return int32_t(StateBlock::kShadowVolumeIncrement);
    // Commit may already have exchanged this pass mode and the next one to suit the bin, so each
    // maps to its own block without looking at the bin again.
    case ERenderPassId_ReducedLightStencil: return int32_t(StateBlock::kReducedLightStencilBlend);
    case ERenderPassId_ReducedLight: return int32_t(StateBlock::kReducedLightDestAlphaBlend);
    case ERenderPassId_AdditiveAlpha: return int32_t(StateBlock::kAdditiveAlpha);
    case ERenderPassId_BlendBelowOpaque: return int32_t(StateBlock::kBlendBelowOpaque);
    case ERenderPassId_BlendWithoutFog: return int32_t(StateBlock::kBlendWithoutFog);
    case ERenderPassId_Additive: return int32_t(StateBlock::kAdditiveNoAlphaTest);
    case ERenderPassId_TreesSecond: return int32_t(StateBlock::kTreeEdges);
    default: return kNone;
    }
}

// Initialise calls this once the cache has its device, because SetDefaults sends at once. Defining
// a block sends nothing.
void DefineStateBlocks(RenderStateCache& cache)
{
    for (uint32_t block = 0; block < kStateBlockCount; ++block)
    {
        // The cache keeps the span of render states, not a copy, so the table behind it has to
        // stay alive and unmoved.
        const StateBlockData& data = GetStateBlockData(block);
        cache.DefineStateBlock(block, data.m_renderStates, data.m_samplerStates);
    }
    cache.SetDefaults(GetDefaultRenderStates(), GetDefaultTextureStageStates(), GetDefaultSamplerStates());
}
