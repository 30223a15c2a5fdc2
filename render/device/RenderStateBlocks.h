#pragma once

#include "platform/GraphicsRenderStates.h"
#include "platform/GraphicsSamplerStates.h"

#include <cstdint>
#include <span>

class RenderStateCache;

/// One render state and the value a block or default list gives it.
struct RenderStatePair
{
    ERenderState m_state;
    uint32_t m_value;
};

/// One sampler state and its value; a block's sampler states go to samplers 0 to 3 alike.
struct SamplerStatePair
{
    ESamplerState m_state;
    uint32_t m_value;
};

/// One texture-stage state and its value.
struct TextureStageStatePair
{
    ETextureStageState m_state;
    uint32_t m_value;
};

/// The states of one numbered block: render states in the order they are requested, and
/// sampler states. Blocks that no bin, flag or pass selects are empty.
struct StateBlockData
{
    std::span<const RenderStatePair> m_renderStates;
    std::span<const SamplerStatePair> m_samplerStates;
};

/// The fixed set of state blocks a material's state words select from.
inline constexpr uint32_t kStateBlockCount = 78;
/// Samplers a block's sampler states are applied to.
inline constexpr uint32_t kBlockSamplerCount = 4;
/// Texture stages with default states.
inline constexpr uint32_t kDefaultStageCount = 4;

/// Blocks named by the flag word, the blend mode and the pass mode.
namespace StateBlock
{
inline constexpr uint32_t kTwoSided = 55;
inline constexpr uint32_t kAdditive = 56;
inline constexpr uint32_t kBlendAndAlphaTestOff = 57;
inline constexpr uint32_t kReverseSubtract = 58;
inline constexpr uint32_t kClampU = 59;
inline constexpr uint32_t kClampVW = 60;
inline constexpr uint32_t kZWriteOffA = 61;
inline constexpr uint32_t kZAlways = 62;
inline constexpr uint32_t kZWriteOffB = 63;
inline constexpr uint32_t kAlphaCutout = 66;
inline constexpr uint32_t kMultisampleOffA = 75;    ///< flag 0x1000
inline constexpr uint32_t kMultisampleOffB = 74;    ///< flag 0x2000
inline constexpr uint32_t kStencilWriteZero = 50;   ///< pass mode 2, most bins
inline constexpr uint32_t kStencilWriteOne = 51;    ///< pass mode 2, bin 19
inline constexpr uint32_t kColourWriteAll = 53;     ///< pass mode 16
}

/// The render states and sampler states of one block (empty for unused numbers
/// and numbers outside the set).
const StateBlockData& GetStateBlockData(uint32_t block);

/// The block of a render bin (bins above 92 and bins without a block of their own use block 1).
uint32_t GetRenderBinBlock(uint32_t renderBin);

/// The blocks the render flag word and blend mode add on top of the bin's block, in the order
/// they are applied; answers how many were written to `blocks` (at most kMaxFlagBlocks).
inline constexpr uint32_t kMaxFlagBlocks = 13;
uint32_t CollectFlagBlocks(uint32_t blendMode, uint32_t renderFlags, uint32_t binBlock,
                           uint32_t (&blocks)[kMaxFlagBlocks]);

/// The block a pass mode adds for a render bin; -1 for none.
int32_t GetPassModeBlock(uint32_t passMode, uint32_t renderBin);

/// The default render states, in the order they are set.
std::span<const RenderStatePair> GetDefaultRenderStates();
/// The default states of each of texture stages 0 to 3.
std::span<const TextureStageStatePair> GetDefaultTextureStageStates();
/// The default states of each of samplers 0 to 3.
std::span<const SamplerStatePair> GetDefaultSamplerStates();

/// Gives the cache every block of the set, then the defaults (which it sends to the device).
void DefineStateBlocks(RenderStateCache& cache);
