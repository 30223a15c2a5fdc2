#pragma once

#include "platform/graphics/GraphicsRenderStates.h"
#include "platform/graphics/GraphicsSamplerStates.h"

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
// Flag blocks. Two pairs of flags select blocks of identical states: Z writes off (flags 0x01
// and 0x02, which classification takes from type-word bits 0x40000 and 0x8000) and multisampling
// off (flags 0x1000 and 0x2000 of the material's flag word). What sets the two of a pair apart is
// not known, so each block is named after the flag that selects it.
inline constexpr uint32_t kTwoSided = 55;
inline constexpr uint32_t kAdditive = 56;
inline constexpr uint32_t kBlendAndAlphaTestOff = 57;
inline constexpr uint32_t kReverseSubtract = 58;
inline constexpr uint32_t kClampU = 59;
inline constexpr uint32_t kClampVW = 60;
inline constexpr uint32_t kZWriteOffFlag01 = 61;
inline constexpr uint32_t kZAlways = 62;
inline constexpr uint32_t kZWriteOffFlag02 = 63;
inline constexpr uint32_t kAlphaCutout = 66;
inline constexpr uint32_t kMultisampleOffFlag1000 = 75;
inline constexpr uint32_t kMultisampleOffFlag2000 = 74;

// Bin blocks that set up their own blending (a flag's blend wins over the opaque blend modes).
inline constexpr uint32_t kBlendNoCull = 11;
inline constexpr uint32_t kBlendNoDepthWrite = 12;

// Pass-mode blocks.
inline constexpr uint32_t kStencilWriteZero = 50;         ///< ERenderPassId_Main, most bins
inline constexpr uint32_t kStencilWriteOne = 51;          ///< ERenderPassId_Main, kRenderBinStencilMarked
inline constexpr uint32_t kColourWriteAll = 53;           ///< ERenderPassId_ColourWriteAll
inline constexpr uint32_t kShadowVolumeDecrement = 22;    ///< back faces of a shadow volume decrement the stencil
inline constexpr uint32_t kShadowVolumeIncrement = 23;    ///< front faces increment it
inline constexpr uint32_t kReducedLightStencilBlend = 36; ///< blends where the stencil marks shadow
inline constexpr uint32_t kReducedLightDestAlphaBlend = 37;   ///< blends by destination alpha
inline constexpr uint32_t kAdditiveAlpha = 49;            ///< adds into destination alpha only
inline constexpr uint32_t kBlendBelowOpaque = 9;          ///< blends alpha up to 254, no depth writes
inline constexpr uint32_t kBlendWithoutFog = 25;
inline constexpr uint32_t kAdditiveNoAlphaTest = 27;
inline constexpr uint32_t kTreeEdges = 6;                 ///< the soft edges of the second tree pass
}

/// Blend modes of a material: classification gives 0 or 1 (two-sided), 3 and 4 the same with
/// render flags, and the adjustment for alpha materials 2 and 5 (drawn without blending).
enum EBlendMode : uint32_t
{
    EBlendMode_Plain = 0,
    EBlendMode_TwoSided = 1,
    EBlendMode_Opaque = 2,
    EBlendMode_Flagged = 3,
    EBlendMode_TwoSidedFlagged = 4,
    EBlendMode_OpaqueTwoSided = 5,
};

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

/// The block a pass mode (an ERenderPassId) adds for a render bin; -1 for none.
int32_t GetPassModeBlock(uint32_t passMode, uint32_t renderBin);

/// The default render states, in the order they are set.
std::span<const RenderStatePair> GetDefaultRenderStates();
/// The default states of each of texture stages 0 to 3.
std::span<const TextureStageStatePair> GetDefaultTextureStageStates();
/// The default states of each of samplers 0 to 3.
std::span<const SamplerStatePair> GetDefaultSamplerStates();

/// Gives the cache every block of the set, then the defaults (which it sends to the device).
void DefineStateBlocks(RenderStateCache& cache);
