#pragma once

#include <cstdint>

/// The pass the queue is executing; the render state cache takes it as its pass mode, and the
/// executors and material filters read it from the queue. Values 3 and 9 to 12 and 16 select
/// blocks of the cache but nothing in this renderer sets them: they are named after those blocks.
enum ERenderPassId : uint32_t
{
    ERenderPassId_Unchanged = 0,               ///< the cache's "no change"
    ERenderPassId_Main = 2,                    ///< the ordinary drawing of a view
    ERenderPassId_ShadowVolumeDecrement = 3,   ///< the first shadow pass's block; what sets it is not known
    ERenderPassId_ShadowFirst = 4,             ///< first pass over the shadow bin
    ERenderPassId_ShadowSecond = 5,            ///< second pass over the shadow bin
    ERenderPassId_AfterShadow = 6,             ///< the bin drawn after the shadows
    ERenderPassId_ReducedLightStencil = 7,     ///< ReducedLight as the bins that blend through the stencil take it
    ERenderPassId_ReducedLight = 8,            ///< the opaque range again, without the sun, where shadows fall
    ERenderPassId_AdditiveAlpha = 9,           ///< adds into destination alpha only
    ERenderPassId_BlendBelowOpaque = 10,       ///< blends what is not quite opaque, without depth writes
    ERenderPassId_BlendWithoutFog = 11,        ///< blends without fog
    ERenderPassId_Additive = 12,               ///< adds, alpha test off
    ERenderPassId_ViewsEnded = 15,             ///< set once after every view when the last bins of view group 0 hold work
    ERenderPassId_ColourWriteAll = 16,         ///< writes every colour channel
    ERenderPassId_TreesSecond = 17,            ///< the second pass over the tree bin
};

/// The re-draw under reduced lighting, in either of its two forms.
constexpr bool IsReducedLightPass(uint32_t pass)
{
    return pass == ERenderPassId_ReducedLightStencil || pass == ERenderPassId_ReducedLight;
}

// Render bins as the queue executes them.
inline constexpr uint32_t kRenderBinOpaqueFirst = 0;
inline constexpr uint32_t kRenderBinOpaqueLast = 32;
/// Trees: part of the opaque range, drawn a second time at ERenderPassId_TreesSecond.
inline constexpr uint32_t kRenderBinTrees = 12;
/// Tree walls: lit like trees, by the sun alone.
inline constexpr uint32_t kRenderBinTreeWalls = 11;
inline constexpr uint32_t kRenderBinAfterOpaque = 33;
/// Materials of the shadow effect.
inline constexpr uint32_t kRenderBinShadow = 34;
inline constexpr uint32_t kRenderBinAfterShadow = 36;
inline constexpr uint32_t kRenderBinTranslucentFirst = 37;
inline constexpr uint32_t kRenderBinTranslucentLast = 55;
/// Screen-space and overlay work.
inline constexpr uint32_t kRenderBinLastFirst = 56;
inline constexpr uint32_t kRenderBinLastLast = 93;

// Bins the state blocks treat apart (named after the states their blocks set; what the game
// draws in them is not known beyond that).
/// Adds into destination alpha only.
inline constexpr uint32_t kRenderBinDestAlphaAdd = 4;
/// Writes destination alpha where the stencil passes, depth test off.
inline constexpr uint32_t kRenderBinDestAlphaStencilTest = 5;
/// Writes destination alpha where the stencil is below 1.
inline constexpr uint32_t kRenderBinDestAlphaUnmarked = 6;
/// Writes destination alpha and marks the stencil with 1.
inline constexpr uint32_t kRenderBinDestAlphaMark = 7;
/// Opaque; the main pass marks its pixels with stencil 1 (every other opaque bin with 0), and the
/// reduced-light pass takes its destination-alpha form here.
inline constexpr uint32_t kRenderBinStencilMarked = 19;
/// Blends where the stencil holds 1.
inline constexpr uint32_t kRenderBinWhereStencilMarked = 21;
/// Multiplies the target by the colour drawn.
inline constexpr uint32_t kRenderBinMultiply = 53;
/// The full-bright bins: lit by the full-bright level instead of the view's lights. The two take
/// the same states and both sort by depth; what sets them apart is not known.
constexpr bool IsFullBrightBin(uint32_t bin)
{
    return bin == 38 || bin == 41;
}

/// Opaque bins whose states write depth without blending: with depth written and tested and
/// nothing blended, the order of their draws changes no pixel (surfaces at one depth aside), so
/// their draws go by material inside the order their keys give.
constexpr bool IsOrderFreeBin(uint32_t bin)
{
    switch (bin)
    {
    case 10:
    case 15:
    case 16:
    case 17:
        return true;
    default:
        return false;
    }
}

/// Bins whose entries are drawn far to near by their packets' depth.
constexpr bool IsDepthSortedBin(uint32_t bin)
{
    switch (bin)
    {
    case 12:
    case 22:
    case 26:
    case 27:
    case 28:
    case 38:
    case 39:
    case 41:
    case 43:
        return true;
    default:
        return false;
    }
}
