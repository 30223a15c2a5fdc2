#pragma once

#include <cstdint>

/// The pass the queue is executing; the render state cache takes it as its pass mode, and the
/// executors and material filters read it from the queue.
enum ERenderPassId : uint32_t
{
    ERenderPassId_Unchanged = 0,      ///< the cache's "no change"
    ERenderPassId_Main = 2,           ///< the ordinary drawing of a view
    ERenderPassId_ShadowFirst = 4,    ///< first pass over the shadow bin
    ERenderPassId_ShadowSecond = 5,   ///< second pass over the shadow bin
    ERenderPassId_AfterShadow = 6,    ///< the bin drawn after the shadows
    ERenderPassId_ReducedLight = 8,   ///< the opaque range again, without the sun, where shadows fall
    ERenderPassId_ViewsEnded = 15,    ///< set once after every view when the last bins of view group 0 hold work
    ERenderPassId_TreesSecond = 17,   ///< the second pass over the tree bin
};

// Render bins as the queue executes them.
inline constexpr uint32_t kRenderBinOpaqueFirst = 0;
inline constexpr uint32_t kRenderBinOpaqueLast = 32;
/// Trees: part of the opaque range, drawn a second time at pass 17.
inline constexpr uint32_t kRenderBinTrees = 12;
inline constexpr uint32_t kRenderBinAfterOpaque = 33;
/// Materials of the shadow effect.
inline constexpr uint32_t kRenderBinShadow = 34;
inline constexpr uint32_t kRenderBinAfterShadow = 36;
inline constexpr uint32_t kRenderBinTranslucentFirst = 37;
inline constexpr uint32_t kRenderBinTranslucentLast = 55;
/// Screen-space and overlay work.
inline constexpr uint32_t kRenderBinLastFirst = 56;
inline constexpr uint32_t kRenderBinLastLast = 93;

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
