#pragma once

#include <cstdint>

// Render states and their values. The numbers are the device's own state and value numbers:
// the state-cache tables, the stored options and the geometry records are written in them, so
// they must not be renumbered. Values are passed to SetRenderState as uint32_t.

/// Number of render-state slots a state table holds (states 0 to 219).
inline constexpr uint32_t kRenderStateCount = 220;

/// A render state.
enum ERenderState : uint32_t
{
    ERenderState_ZEnable = 7,                  ///< EZBuffer
    ERenderState_FillMode = 8,                 ///< EFillMode
    ERenderState_ShadeMode = 9,                ///< EShadeMode
    ERenderState_ZWriteEnable = 14,            ///< 0/1
    ERenderState_AlphaTestEnable = 15,         ///< 0/1
    ERenderState_LastPixel = 16,
    ERenderState_SrcBlend = 19,                ///< EBlend
    ERenderState_DestBlend = 20,               ///< EBlend
    ERenderState_CullMode = 22,                ///< ECullMode
    ERenderState_ZFunc = 23,                   ///< ECompareFunc
    ERenderState_AlphaRef = 24,                ///< 0-255
    ERenderState_AlphaFunc = 25,               ///< ECompareFunc
    ERenderState_DitherEnable = 26,
    ERenderState_AlphaBlendEnable = 27,
    ERenderState_FogEnable = 28,
    ERenderState_SpecularEnable = 29,
    ERenderState_FogColour = 34,               ///< ARGB colour word
    ERenderState_FogTableMode = 35,            ///< EFogMode
    ERenderState_FogStart = 36,                ///< float bits
    ERenderState_FogEnd = 37,                  ///< float bits
    ERenderState_FogDensity = 38,              ///< float bits
    ERenderState_RangeFogEnable = 48,
    ERenderState_StencilEnable = 52,
    ERenderState_StencilFail = 53,             ///< EStencilOp
    ERenderState_StencilZFail = 54,            ///< EStencilOp
    ERenderState_StencilPass = 55,             ///< EStencilOp
    ERenderState_StencilFunc = 56,             ///< ECompareFunc
    ERenderState_StencilRef = 57,
    ERenderState_StencilMask = 58,
    ERenderState_StencilWriteMask = 59,
    ERenderState_TextureFactor = 60,           ///< ARGB colour word
    ERenderState_Clipping = 136,
    ERenderState_Lighting = 137,
    ERenderState_Ambient = 139,                ///< ARGB colour word
    ERenderState_FogVertexMode = 140,          ///< EFogMode
    ERenderState_ColourVertex = 141,
    ERenderState_LocalViewer = 142,
    ERenderState_NormaliseNormals = 143,
    ERenderState_DiffuseMaterialSource = 145,  ///< EMaterialColourSource
    ERenderState_SpecularMaterialSource = 146, ///< EMaterialColourSource
    ERenderState_AmbientMaterialSource = 147,  ///< EMaterialColourSource
    ERenderState_EmissiveMaterialSource = 148, ///< EMaterialColourSource
    ERenderState_VertexBlend = 151,            ///< EVertexBlend
    ERenderState_ClipPlaneEnable = 152,        ///< bit n enables user clip plane n
    ERenderState_MultisampleAntialias = 161,
    ERenderState_MultisampleMask = 162,
    ERenderState_ColourWriteEnable = 168,      ///< EColourWrite bits
    ERenderState_BlendOp = 171,                ///< EBlendOp
    ERenderState_ScissorTestEnable = 174,
    ERenderState_SlopeScaleDepthBias = 175,    ///< float bits
    ERenderState_TwoSidedStencilMode = 185,
    ERenderState_DepthBias = 195,              ///< float bits
    ERenderState_SeparateAlphaBlendEnable = 206,
    ERenderState_SrcBlendAlpha = 207,
    ERenderState_DestBlendAlpha = 208,
    ERenderState_BlendOpAlpha = 209,
};

/// Values of ERenderState_ZEnable.
enum EZBuffer : uint32_t
{
    EZBuffer_Off = 0,
    EZBuffer_On = 1,
};

/// Comparison functions of depth, alpha and stencil tests.
enum ECompareFunc : uint32_t
{
    ECompareFunc_Never = 1,
    ECompareFunc_Less = 2,
    ECompareFunc_Equal = 3,
    ECompareFunc_LessEqual = 4,
    ECompareFunc_Greater = 5,
    ECompareFunc_NotEqual = 6,
    ECompareFunc_GreaterEqual = 7,
    ECompareFunc_Always = 8,
};

/// Blend factors.
enum EBlend : uint32_t
{
    EBlend_Zero = 1,
    EBlend_One = 2,
    EBlend_SrcColour = 3,
    EBlend_InvSrcColour = 4,
    EBlend_SrcAlpha = 5,
    EBlend_InvSrcAlpha = 6,
    EBlend_DestAlpha = 7,
    EBlend_InvDestAlpha = 8,
    EBlend_DestColour = 9,
    EBlend_InvDestColour = 10,
    EBlend_SrcAlphaSat = 11,
};

/// Blend equations.
enum EBlendOp : uint32_t
{
    EBlendOp_Add = 1,
    EBlendOp_Subtract = 2,
    EBlendOp_RevSubtract = 3,   ///< destination minus source
    EBlendOp_Min = 4,
    EBlendOp_Max = 5,
};

/// Which triangles are culled: CW culls triangles whose screen vertices run clockwise.
enum ECullMode : uint32_t
{
    ECullMode_None = 1,
    ECullMode_CW = 2,
    ECullMode_CCW = 3,
};

/// Stencil operations. Incr and Decr wrap around; IncrSat and DecrSat clamp.
enum EStencilOp : uint32_t
{
    EStencilOp_Keep = 1,
    EStencilOp_Zero = 2,
    EStencilOp_Replace = 3,
    EStencilOp_IncrSat = 4,
    EStencilOp_DecrSat = 5,
    EStencilOp_Invert = 6,
    EStencilOp_Incr = 7,
    EStencilOp_Decr = 8,
};

enum EFillMode : uint32_t
{
    EFillMode_Point = 1,
    EFillMode_Wireframe = 2,
    EFillMode_Solid = 3,
};

enum EShadeMode : uint32_t
{
    EShadeMode_Flat = 1,
    EShadeMode_Gouraud = 2,
};

enum EFogMode : uint32_t
{
    EFogMode_None = 0,
    EFogMode_Exp = 1,
    EFogMode_Exp2 = 2,
    EFogMode_Linear = 3,
};

/// Where the fixed-function lighting takes a material colour from.
enum EMaterialColourSource : uint32_t
{
    EMaterialColourSource_Material = 0,
    EMaterialColourSource_Colour1 = 1,
    EMaterialColourSource_Colour2 = 2,
};

enum EVertexBlend : uint32_t
{
    EVertexBlend_Disable = 0,
};

/// Bits of ERenderState_ColourWriteEnable.
enum EColourWrite : uint32_t
{
    EColourWrite_Red = 1,
    EColourWrite_Green = 2,
    EColourWrite_Blue = 4,
    EColourWrite_Alpha = 8,
    EColourWrite_All = 15,
};
