// The default render, texture-stage and sampler states the cache starts from and reverts to.

#include "render/device/RenderStateBlocks.h"

#include <bit>

namespace
{
constexpr uint32_t kOff = 0;
constexpr uint32_t kOn = 1;

// Values are raw 32-bit words, so float states go in as their bits: 1.0f is stored as 0x3F800000.
// No state is listed twice. With these values an alpha of 1 out of 255 fails the alpha test and 2
// passes. Blending adds source times alpha to target times one minus alpha: 200 at alpha 0.25 over
// 100 gives 50 + 75 = 125. The stencil entries always pass and keep the buffer, so turning on the
// stencil test alone changes nothing.
const RenderStatePair kDefaultRenderStates[] = {
    {ERenderState_ClipPlaneEnable, 1u},
    {ERenderState_ZEnable, kOn},
    {ERenderState_FillMode, EFillMode_Solid},
    {ERenderState_ShadeMode, EShadeMode_Gouraud},
    {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_ZWriteEnable, kOn},
    {ERenderState_SrcBlend, EBlend_SrcAlpha},
    {ERenderState_DestBlend, EBlend_InvSrcAlpha},
    {ERenderState_CullMode, ECullMode_CW},
    {ERenderState_ZFunc, ECompareFunc_LessEqual},
    {ERenderState_AlphaRef, 1u},
    {ERenderState_AlphaFunc, ECompareFunc_Greater},
    {ERenderState_DitherEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_FogEnable, kOn},
    {ERenderState_FogTableMode, EFogMode_None},
    {ERenderState_FogStart, std::bit_cast<uint32_t>(0.0f)},
    {ERenderState_FogEnd, std::bit_cast<uint32_t>(1.0f)},
    {ERenderState_FogColour, 0xFF80FF80u},
    {ERenderState_SpecularEnable, kOff},
    {ERenderState_StencilEnable, kOff},
    {ERenderState_StencilFail, EStencilOp_Keep},
    {ERenderState_StencilZFail, EStencilOp_Keep},
    {ERenderState_StencilPass, EStencilOp_Keep},
    {ERenderState_StencilFunc, ECompareFunc_Always},
    {ERenderState_StencilRef, 0u},
    {ERenderState_StencilMask, 0xFFFFFFFFu},
    {ERenderState_StencilWriteMask, 0xFFFFFFFFu},
    {ERenderState_TextureFactor, 0xFFFFFFFFu},
    {ERenderState_Lighting, kOff},
    {ERenderState_Ambient, 0u},
    {ERenderState_ColourVertex, kOff},
    {ERenderState_LocalViewer, kOff},
    {ERenderState_NormaliseNormals, kOff},
    {ERenderState_DiffuseMaterialSource, EMaterialColourSource_Colour1},
    {ERenderState_SpecularMaterialSource, EMaterialColourSource_Colour2},
    {ERenderState_AmbientMaterialSource, EMaterialColourSource_Material},
    {ERenderState_EmissiveMaterialSource, EMaterialColourSource_Material},
    {ERenderState_VertexBlend, EVertexBlend_Disable},
    {ERenderState_ColourWriteEnable, EColourWrite_All},
    {ERenderState_MultisampleAntialias, kOn},
    {ERenderState_BlendOp, EBlendOp_Add},
};

// Colour and alpha both come out as diffuse times texture: 0.5 by 0.8 gives 0.4. The pairs carry
// no stage number, so the caller chooses the stage.
constexpr TextureStageStatePair kDefaultStageStates[] = {
    {ETextureStageState_ColourOp, ETextureOp_Modulate},   {ETextureStageState_ColourArg1, ETextureArg_Diffuse},
    {ETextureStageState_ColourArg2, ETextureArg_Texture}, {ETextureStageState_AlphaOp, ETextureOp_Modulate},
    {ETextureStageState_AlphaArg1, ETextureArg_Diffuse},  {ETextureStageState_AlphaArg2, ETextureArg_Texture},
};

// Wrap repeats the texture, so a coordinate of 1.25 samples at 0.25. The bias is a float kept as
// its bits, and another value needs the same cast: -0.5f is 0xBF000000.
const SamplerStatePair kDefaultSamplerStates[] = {
    {ESamplerState_AddressU, ETextureAddress_Wrap},
    {ESamplerState_AddressV, ETextureAddress_Wrap},
    {ESamplerState_AddressW, ETextureAddress_Wrap},
    {ESamplerState_MinFilter, ETextureFilter_Linear},
    {ESamplerState_MagFilter, ETextureFilter_Linear},
    {ESamplerState_MipFilter, ETextureFilter_Linear},
    {ESamplerState_MipMapLodBias, std::bit_cast<uint32_t>(0.0f)},
};
} // namespace

// The view points into a constant array that lives as long as the program, and its length follows
// the array when a pair is added.
std::span<const RenderStatePair> GetDefaultRenderStates()
{
    return kDefaultRenderStates;
}

std::span<const TextureStageStatePair> GetDefaultTextureStageStates()
{
    return kDefaultStageStates;
}

std::span<const SamplerStatePair> GetDefaultSamplerStates()
{
    return kDefaultSamplerStates;
}
