#pragma once

#include <cstdint>

// Sampler and texture-stage states and their values, in the device's own numbers (see
// GraphicsRenderStates.h for why).

/// Number of slots a per-sampler or per-stage state table holds.
inline constexpr uint32_t kSamplerStateCount = 35;
inline constexpr uint32_t kTextureStageStateCount = 35;
/// Texture stages and samplers the device offers to SetTexture and the state setters.
inline constexpr uint32_t kMaxTextureStages = 8;

/// A sampler state.
enum ESamplerState : uint32_t
{
    ESamplerState_AddressU = 1,        ///< ETextureAddress
    ESamplerState_AddressV = 2,        ///< ETextureAddress
    ESamplerState_AddressW = 3,        ///< ETextureAddress
    ESamplerState_BorderColour = 4,    ///< ARGB colour word
    ESamplerState_MagFilter = 5,       ///< ETextureFilter
    ESamplerState_MinFilter = 6,       ///< ETextureFilter
    ESamplerState_MipFilter = 7,       ///< ETextureFilter
    ESamplerState_MipMapLodBias = 8,   ///< float bits
    ESamplerState_MaxMipLevel = 9,
    ESamplerState_MaxAnisotropy = 10,
    ESamplerState_SrgbTexture = 11,
};

enum ETextureAddress : uint32_t
{
    ETextureAddress_Wrap = 1,
    ETextureAddress_Mirror = 2,
    ETextureAddress_Clamp = 3,    ///< to the edge texel
    ETextureAddress_Border = 4,
    ETextureAddress_MirrorOnce = 5,
};

enum ETextureFilter : uint32_t
{
    ETextureFilter_None = 0,      ///< no mip filtering; for copies, nearest texel
    ETextureFilter_Point = 1,
    ETextureFilter_Linear = 2,
    ETextureFilter_Anisotropic = 3,
};

/// A texture-stage state of the fixed-function pixel pipeline.
enum ETextureStageState : uint32_t
{
    ETextureStageState_ColourOp = 1,              ///< ETextureOp
    ETextureStageState_ColourArg1 = 2,            ///< ETextureArg
    ETextureStageState_ColourArg2 = 3,            ///< ETextureArg
    ETextureStageState_AlphaOp = 4,               ///< ETextureOp
    ETextureStageState_AlphaArg1 = 5,             ///< ETextureArg
    ETextureStageState_AlphaArg2 = 6,             ///< ETextureArg
    ETextureStageState_TexCoordIndex = 11,
    ETextureStageState_TextureTransformFlags = 24, ///< ETextureTransform
    ETextureStageState_ColourArg0 = 26,
    ETextureStageState_AlphaArg0 = 27,
    ETextureStageState_ResultArg = 28,
    ETextureStageState_Constant = 32,
};

enum ETextureOp : uint32_t
{
    ETextureOp_Disable = 1,
    ETextureOp_SelectArg1 = 2,
    ETextureOp_SelectArg2 = 3,
    ETextureOp_Modulate = 4,
    ETextureOp_Modulate2X = 5,
    ETextureOp_Modulate4X = 6,
    ETextureOp_Add = 7,
};

enum ETextureArg : uint32_t
{
    ETextureArg_Diffuse = 0,
    ETextureArg_Current = 1,
    ETextureArg_Texture = 2,
    ETextureArg_TextureFactor = 3,
    ETextureArg_Specular = 4,
    ETextureArg_Temp = 5,
    ETextureArg_Constant = 6,
};

/// Values of ETextureStageState_TextureTransformFlags.
enum ETextureTransform : uint32_t
{
    ETextureTransform_Disable = 0,
    ETextureTransform_Count1 = 1,
    ETextureTransform_Count2 = 2,
    ETextureTransform_Count3 = 3,
    ETextureTransform_Count4 = 4,
    ETextureTransform_Projected = 256,   ///< divide by the last coordinate
};
