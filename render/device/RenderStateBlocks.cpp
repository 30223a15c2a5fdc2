#include "render/device/RenderStateBlocks.h"

#include "render/device/RenderStateCache.h"

#include <bit>

namespace
{
constexpr uint32_t kOff = 0;
constexpr uint32_t kOn = 1;

// ---------------------------------------------------------------------------------------------
// The blocks. Render states are requested in the order listed; several blocks name a state twice
// or give it the value it already has, which costs nothing.

constexpr RenderStatePair kBlock1States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                             {ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaTestEnable, kOff},
                                             {ERenderState_CullMode, ECullMode_CW},
                                             {ERenderState_FogEnable, kOn}};
constexpr RenderStatePair kBlock2States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                             {ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaTestEnable, kOff},
                                             {ERenderState_CullMode, ECullMode_CW},
                                             {ERenderState_FogEnable, kOn},
                                             {ERenderState_AlphaRef, 2u}};
constexpr RenderStatePair kBlock4States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual}, {ERenderState_ZWriteEnable, kOff},
    {ERenderState_AlphaBlendEnable, kOff},        {ERenderState_AlphaTestEnable, kOff},
    {ERenderState_CullMode, ECullMode_CW},        {ERenderState_FogEnable, kOff}};
constexpr RenderStatePair kBlock5States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaRef, 192u},
                                             {ERenderState_AlphaFunc, ECompareFunc_GreaterEqual},
                                             {ERenderState_FogEnable, kOn},
                                             {ERenderState_CullMode, ECullMode_CW}};
constexpr SamplerStatePair kBlock5Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                {ESamplerState_MipFilter, ETextureFilter_Linear}};
constexpr RenderStatePair kBlock6States[] = {
    {ERenderState_AlphaBlendEnable, kOn},        {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_ZWriteEnable, kOff},           {ERenderState_AlphaRef, 192u},
    {ERenderState_AlphaFunc, ECompareFunc_Less}, {ERenderState_FogEnable, kOn},
    {ERenderState_CullMode, ECullMode_None}};
constexpr SamplerStatePair kBlock6Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                {ESamplerState_MipFilter, ETextureFilter_Linear}};
constexpr RenderStatePair kBlock7States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                             {ERenderState_AlphaRef, 32u},
                                             {ERenderState_FogEnable, kOn},
                                             {ERenderState_CullMode, ECullMode_CW}};
constexpr SamplerStatePair kBlock7Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                {ESamplerState_MipFilter, ETextureFilter_Linear}};
constexpr RenderStatePair kBlock8States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual},   {ERenderState_FogEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOff},          {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_CullMode, ECullMode_None}};
constexpr SamplerStatePair kBlock8Samplers[] = {{ESamplerState_MipFilter, ETextureFilter_Linear}};
constexpr RenderStatePair kBlock9States[] = {
    {ERenderState_ZWriteEnable, kOff},   {ERenderState_ZFunc, ECompareFunc_LessEqual},
    {ERenderState_FogEnable, kOn},       {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_AlphaTestEnable, kOn}, {ERenderState_AlphaFunc, ECompareFunc_LessEqual},
    {ERenderState_AlphaRef, 254u}};
constexpr RenderStatePair kBlock10States[] = {{ERenderState_ZWriteEnable, kOn},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 128u}};
constexpr RenderStatePair kBlock11States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_CullMode, ECullMode_None},
                                              {ERenderState_AlphaRef, 128u}};
constexpr RenderStatePair kBlock12States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 2u}};
constexpr RenderStatePair kBlock13States[] = {
    {ERenderState_AlphaTestEnable, kOff}, {ERenderState_AlphaBlendEnable, kOff}, {ERenderState_FogEnable, kOn}};
constexpr RenderStatePair kBlock15States[] = {
    {ERenderState_AlphaTestEnable, kOn}, {ERenderState_AlphaBlendEnable, kOff}, {ERenderState_FogEnable, kOn}};
constexpr SamplerStatePair kBlock15Samplers[] = {{ESamplerState_MinFilter, ETextureFilter_Linear},
                                                 {ESamplerState_MagFilter, ETextureFilter_Linear},
                                                 {ESamplerState_MipFilter, ETextureFilter_Linear}};
constexpr RenderStatePair kBlock16States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual},   {ERenderState_FogEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOn},           {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_AlphaRef, 2u}};
constexpr RenderStatePair kBlock17States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 2u},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Equal},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock18States[] = {
    {ERenderState_ZFunc, ECompareFunc_Less}, {ERenderState_ZWriteEnable, kOff},
    {ERenderState_FogEnable, kOff},          {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_AlphaTestEnable, kOn},     {ERenderState_AlphaFunc, ECompareFunc_Greater},
    {ERenderState_CullMode, ECullMode_CW},   {ERenderState_AlphaRef, 1u}};
constexpr RenderStatePair kBlock19States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 1u}};
constexpr RenderStatePair kBlock20States[] = {{ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater},
                                              {ERenderState_AlphaRef, 1u}};
constexpr RenderStatePair kBlock21States[] = {
    {ERenderState_ZFunc, ECompareFunc_LessEqual},   {ERenderState_FogEnable, kOn},
    {ERenderState_AlphaBlendEnable, kOn},           {ERenderState_AlphaTestEnable, kOn},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_AlphaRef, 1u}};
constexpr RenderStatePair kBlock22States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Greater},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilPass, EStencilOp_Decr},
                                              {ERenderState_CullMode, ECullMode_CW}};
constexpr RenderStatePair kBlock23States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Greater},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilPass, EStencilOp_Incr},
                                              {ERenderState_CullMode, ECullMode_CCW}};
constexpr RenderStatePair kBlock24States[] = {
    {ERenderState_FogEnable, kOn}, {ERenderState_AlphaBlendEnable, kOn}, {ERenderState_AlphaTestEnable, kOn}};
constexpr RenderStatePair kBlock25States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always}};
constexpr RenderStatePair kBlock26States[] = {{ERenderState_AlphaTestEnable, kOn}};
constexpr RenderStatePair kBlock27States[] = {
    {ERenderState_AlphaBlendEnable, kOn},           {ERenderState_AlphaTestEnable, kOff},
    {ERenderState_AlphaFunc, ECompareFunc_Greater}, {ERenderState_AlphaRef, 1u},
    {ERenderState_BlendOp, EBlendOp_Add},           {ERenderState_DestBlend, EBlend_One}};
constexpr RenderStatePair kBlock28States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn}};
constexpr RenderStatePair kBlock29States[] = {{ERenderState_FogEnable, kOff}};
constexpr SamplerStatePair kBlock29Samplers[] = {{ESamplerState_AddressU, ETextureAddress_Clamp},
                                                 {ESamplerState_AddressV, ETextureAddress_Clamp},
                                                 {ESamplerState_AddressW, ETextureAddress_Clamp}};
constexpr RenderStatePair kBlock30States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_InvSrcAlpha},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 255u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock31States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_GreaterEqual},
                                              {ERenderState_AlphaRef, 240u},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 255u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock32States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_GreaterEqual},
                                              {ERenderState_AlphaRef, 240u},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 0u},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 254u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock33States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_InvSrcAlpha},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Equal},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 254u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock34States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOn}};
constexpr RenderStatePair kBlock35States[] = {{ERenderState_FogEnable, kOff}};
constexpr RenderStatePair kBlock36States[] = {{ERenderState_StencilEnable, kOn},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilFunc, ECompareFunc_LessEqual},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_ColourWriteEnable, 7u},
                                              {ERenderState_BlendOp, EBlendOp_Add},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_InvSrcAlpha}};
constexpr RenderStatePair kBlock37States[] = {{ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_StencilEnable, kOff},
                                              {ERenderState_FogEnable, kOn},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilFunc, ECompareFunc_LessEqual},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_ZEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_ZWriteEnable, kOn},
                                              {ERenderState_ColourWriteEnable, 7u},
                                              {ERenderState_BlendOp, EBlendOp_Add},
                                              {ERenderState_SrcBlend, EBlend_DestAlpha},
                                              {ERenderState_DestBlend, EBlend_InvDestAlpha}};
constexpr RenderStatePair kBlock39States[] = {{ERenderState_ColourWriteEnable, 0u}};
constexpr RenderStatePair kBlock40States[] = {{ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilFunc, ECompareFunc_LessEqual},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_ZEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_One},
                                              {ERenderState_DestBlend, EBlend_Zero},
                                              {ERenderState_ColourWriteEnable, 8u}};
constexpr RenderStatePair kBlock41States[] = {{ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaFunc, ECompareFunc_Always},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZEnable, kOn},
                                              {ERenderState_ZFunc, ECompareFunc_Always},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_SrcBlend, EBlend_One},
                                              {ERenderState_DestBlend, EBlend_One},
                                              {ERenderState_ColourWriteEnable, 8u}};
constexpr RenderStatePair kBlock42States[] = {{ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_ZEnable, kOff}};
constexpr RenderStatePair kBlock47States[] = {{ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 0u}};
constexpr RenderStatePair kBlock48States[] = {{ERenderState_AlphaBlendEnable, kOn},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_ZFunc, ECompareFunc_LessEqual},
                                              {ERenderState_ZWriteEnable, kOff},
                                              {ERenderState_FogEnable, kOff},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_ColourWriteEnable, 8u},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_One}};
constexpr SamplerStatePair kBlock48Samplers[] = {{ESamplerState_MagFilter, ETextureFilter_Linear}};
constexpr RenderStatePair kBlock49States[] = {
    {ERenderState_BlendOp, EBlendOp_Add}, {ERenderState_SrcBlend, EBlend_One}, {ERenderState_DestBlend, EBlend_One},
    {ERenderState_AlphaBlendEnable, kOn}, {ERenderState_ZWriteEnable, kOff},   {ERenderState_ColourWriteEnable, 8u}};
constexpr RenderStatePair kBlock50States[] = {{ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 0u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock51States[] = {{ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Always},
                                              {ERenderState_StencilPass, EStencilOp_Replace},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock52States[] = {{ERenderState_FogEnable, kOff},
                                              {ERenderState_ColourWriteEnable, 8u},
                                              {ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff},
                                              {ERenderState_StencilEnable, kOn},
                                              {ERenderState_StencilFunc, ECompareFunc_Greater},
                                              {ERenderState_StencilPass, EStencilOp_Keep},
                                              {ERenderState_StencilZFail, EStencilOp_Keep},
                                              {ERenderState_StencilFail, EStencilOp_Keep},
                                              {ERenderState_StencilRef, 1u},
                                              {ERenderState_StencilMask, 0xFFFFFFFFu},
                                              {ERenderState_StencilWriteMask, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock53States[] = {{ERenderState_ColourWriteEnable, 0xFFFFFFFFu}};
constexpr RenderStatePair kBlock55States[] = {{ERenderState_CullMode, ECullMode_None}};
constexpr RenderStatePair kBlock56States[] = {{ERenderState_BlendOp, EBlendOp_Add},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_One}};
constexpr RenderStatePair kBlock57States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOff}};
constexpr RenderStatePair kBlock58States[] = {{ERenderState_BlendOp, EBlendOp_RevSubtract},
                                              {ERenderState_SrcBlend, EBlend_SrcAlpha},
                                              {ERenderState_DestBlend, EBlend_One}};
constexpr SamplerStatePair kBlock59Samplers[] = {{ESamplerState_AddressU, ETextureAddress_Clamp}};
constexpr SamplerStatePair kBlock60Samplers[] = {{ESamplerState_AddressV, ETextureAddress_Clamp},
                                                 {ESamplerState_AddressW, ETextureAddress_Clamp}};
constexpr RenderStatePair kBlock61States[] = {{ERenderState_ZWriteEnable, kOff}};
constexpr RenderStatePair kBlock62States[] = {{ERenderState_ZFunc, ECompareFunc_Always}};
constexpr RenderStatePair kBlock63States[] = {{ERenderState_ZWriteEnable, kOff}};
constexpr RenderStatePair kBlock66States[] = {{ERenderState_AlphaBlendEnable, kOff},
                                              {ERenderState_AlphaTestEnable, kOn},
                                              {ERenderState_AlphaRef, 128u},
                                              {ERenderState_AlphaFunc, ECompareFunc_Greater}};
constexpr RenderStatePair kBlock74States[] = {{ERenderState_MultisampleAntialias, kOff}};
constexpr RenderStatePair kBlock75States[] = {{ERenderState_MultisampleAntialias, kOff}};
constexpr RenderStatePair kBlock76States[] = {
    {ERenderState_AlphaTestEnable, kOff}, {ERenderState_AlphaBlendEnable, kOn}, {ERenderState_ColourWriteEnable, 15u},
    {ERenderState_SrcBlend, EBlend_One},  {ERenderState_DestBlend, EBlend_One}, {ERenderState_ZEnable, kOff}};
constexpr RenderStatePair kBlock77States[] = {
    {ERenderState_AlphaTestEnable, kOff},  {ERenderState_AlphaBlendEnable, kOn},
    {ERenderState_ColourWriteEnable, 15u}, {ERenderState_SrcBlend, EBlend_DestColour},
    {ERenderState_DestBlend, EBlend_Zero}, {ERenderState_FogEnable, kOff},
    {ERenderState_ZEnable, kOff}};

const StateBlockData kBlocks[kStateBlockCount] = {
    /*  0 */ {},
    /*  1 */ {kBlock1States, {}},
    /*  2 */ {kBlock2States, {}},
    /*  3 */ {},
    /*  4 */ {kBlock4States, {}},
    /*  5 */ {kBlock5States, kBlock5Samplers},
    /*  6 */ {kBlock6States, kBlock6Samplers},
    /*  7 */ {kBlock7States, kBlock7Samplers},
    /*  8 */ {kBlock8States, kBlock8Samplers},
    /*  9 */ {kBlock9States, {}},
    /* 10 */ {kBlock10States, {}},
    /* 11 */ {kBlock11States, {}},
    /* 12 */ {kBlock12States, {}},
    /* 13 */ {kBlock13States, {}},
    /* 14 */ {},
    /* 15 */ {kBlock15States, kBlock15Samplers},
    /* 16 */ {kBlock16States, {}},
    /* 17 */ {kBlock17States, {}},
    /* 18 */ {kBlock18States, {}},
    /* 19 */ {kBlock19States, {}},
    /* 20 */ {kBlock20States, {}},
    /* 21 */ {kBlock21States, {}},
    /* 22 */ {kBlock22States, {}},
    /* 23 */ {kBlock23States, {}},
    /* 24 */ {kBlock24States, {}},
    /* 25 */ {kBlock25States, {}},
    /* 26 */ {kBlock26States, {}},
    /* 27 */ {kBlock27States, {}},
    /* 28 */ {kBlock28States, {}},
    /* 29 */ {kBlock29States, kBlock29Samplers},
    /* 30 */ {kBlock30States, {}},
    /* 31 */ {kBlock31States, {}},
    /* 32 */ {kBlock32States, {}},
    /* 33 */ {kBlock33States, {}},
    /* 34 */ {kBlock34States, {}},
    /* 35 */ {kBlock35States, {}},
    /* 36 */ {kBlock36States, {}},
    /* 37 */ {kBlock37States, {}},
    /* 38 */ {},
    /* 39 */ {kBlock39States, {}},
    /* 40 */ {kBlock40States, {}},
    /* 41 */ {kBlock41States, {}},
    /* 42 */ {kBlock42States, {}},
    /* 43 */ {},
    /* 44 */ {},
    /* 45 */ {},
    /* 46 */ {},
    /* 47 */ {kBlock47States, {}},
    /* 48 */ {kBlock48States, kBlock48Samplers},
    /* 49 */ {kBlock49States, {}},
    /* 50 */ {kBlock50States, {}},
    /* 51 */ {kBlock51States, {}},
    /* 52 */ {kBlock52States, {}},
    /* 53 */ {kBlock53States, {}},
    /* 54 */ {},
    /* 55 */ {kBlock55States, {}},
    /* 56 */ {kBlock56States, {}},
    /* 57 */ {kBlock57States, {}},
    /* 58 */ {kBlock58States, {}},
    /* 59 */ {{}, kBlock59Samplers},
    /* 60 */ {{}, kBlock60Samplers},
    /* 61 */ {kBlock61States, {}},
    /* 62 */ {kBlock62States, {}},
    /* 63 */ {kBlock63States, {}},
    /* 64 */ {},
    /* 65 */ {},
    /* 66 */ {kBlock66States, {}},
    /* 67 */ {},
    /* 68 */ {},
    /* 69 */ {},
    /* 70 */ {},
    /* 71 */ {},
    /* 72 */ {},
    /* 73 */ {},
    /* 74 */ {kBlock74States, {}},
    /* 75 */ {kBlock75States, {}},
    /* 76 */ {kBlock76States, {}},
    /* 77 */ {kBlock77States, {}},
};

// ---------------------------------------------------------------------------------------------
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
constexpr uint32_t kLastMappedBin = sizeof(kBinBlocks) - 1;
constexpr uint32_t kUnmappedBinBlock = 1;

// Render flag bits.
constexpr uint32_t kFlagZWriteOffA = 0x01;
constexpr uint32_t kFlagZWriteOffB = 0x02;
constexpr uint32_t kFlagBlendOff = 0x04;
constexpr uint32_t kFlagAdditive = 0x08;
constexpr uint32_t kFlagTwoSided = 0x10;
constexpr uint32_t kFlagClampVW = 0x20;
constexpr uint32_t kFlagClampU = 0x40;
constexpr uint32_t kFlagReverseSubtract = 0x80;
constexpr uint32_t kFlagMultisampleOffA = 0x1000;
constexpr uint32_t kFlagMultisampleOffB = 0x2000;
constexpr uint32_t kFlagZAlways = 0x4000;
constexpr uint32_t kFlagAlphaCutout = 0x100000;

// Bin blocks that set up their own blending.
constexpr uint32_t kBlendingBinBlockA = 11;
constexpr uint32_t kBlendingBinBlockB = 12;

// Blend modes.
constexpr uint32_t kBlendModeTwoSidedA = 1;
constexpr uint32_t kBlendModeOpaqueA = 2;
constexpr uint32_t kBlendModeTwoSidedB = 4;
constexpr uint32_t kBlendModeOpaqueB = 5;

// ---------------------------------------------------------------------------------------------
// Defaults.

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

constexpr TextureStageStatePair kDefaultStageStates[] = {
    {ETextureStageState_ColourOp, ETextureOp_Modulate},   {ETextureStageState_ColourArg1, ETextureArg_Diffuse},
    {ETextureStageState_ColourArg2, ETextureArg_Texture}, {ETextureStageState_AlphaOp, ETextureOp_Modulate},
    {ETextureStageState_AlphaArg1, ETextureArg_Diffuse},  {ETextureStageState_AlphaArg2, ETextureArg_Texture},
};

const SamplerStatePair kDefaultSamplerStates[] = {
    {ESamplerState_AddressU, ETextureAddress_Wrap},
    {ESamplerState_AddressV, ETextureAddress_Wrap},
    {ESamplerState_AddressW, ETextureAddress_Wrap},
    {ESamplerState_MinFilter, ETextureFilter_Linear},
    {ESamplerState_MagFilter, ETextureFilter_Linear},
    {ESamplerState_MipFilter, ETextureFilter_Linear},
    {ESamplerState_MipMapLodBias, std::bit_cast<uint32_t>(0.0f)},
};

const StateBlockData kEmptyBlock{};
}

const StateBlockData& GetStateBlockData(uint32_t block)
{
    return block < kStateBlockCount ? kBlocks[block] : kEmptyBlock;
}

uint32_t GetRenderBinBlock(uint32_t renderBin)
{
    return renderBin <= kLastMappedBin ? kBinBlocks[renderBin] : kUnmappedBinBlock;
}

uint32_t CollectFlagBlocks(uint32_t blendMode, uint32_t renderFlags, uint32_t binBlock,
                           uint32_t (&blocks)[kMaxFlagBlocks])
{
    uint32_t count = 0;
    const auto add = [&](uint32_t block) { blocks[count++] = block; };

    if ((renderFlags & kFlagTwoSided) != 0 || blendMode == kBlendModeTwoSidedA || blendMode == kBlendModeTwoSidedB)
        add(StateBlock::kTwoSided);
    // A blend chosen by the flags or by the bin's own block wins over the opaque blend modes.
    bool blendChosen = false;
    if ((renderFlags & kFlagAdditive) != 0)
    {
        add(StateBlock::kAdditive);
        blendChosen = true;
    }
    if ((renderFlags & kFlagReverseSubtract) != 0)
    {
        add(StateBlock::kReverseSubtract);
        blendChosen = true;
    }
    if (binBlock == kBlendingBinBlockA || binBlock == kBlendingBinBlockB)
        blendChosen = true;
    if (!blendChosen &&
        ((renderFlags & kFlagBlendOff) != 0 || blendMode == kBlendModeOpaqueA || blendMode == kBlendModeOpaqueB))
        add(StateBlock::kBlendAndAlphaTestOff);
    if ((renderFlags & kFlagClampU) != 0)
        add(StateBlock::kClampU);
    if ((renderFlags & kFlagClampVW) != 0)
        add(StateBlock::kClampVW);
    if ((renderFlags & kFlagZWriteOffA) != 0)
        add(StateBlock::kZWriteOffA);
    if ((renderFlags & kFlagZAlways) != 0)
        add(StateBlock::kZAlways);
    if ((renderFlags & kFlagZWriteOffB) != 0)
        add(StateBlock::kZWriteOffB);
    if ((renderFlags & kFlagAlphaCutout) != 0)
        add(StateBlock::kAlphaCutout);
    if ((renderFlags & kFlagMultisampleOffB) != 0)
        add(StateBlock::kMultisampleOffB);
    if ((renderFlags & kFlagMultisampleOffA) != 0)
        add(StateBlock::kMultisampleOffA);
    return count;
}

int32_t GetPassModeBlock(uint32_t passMode, uint32_t renderBin)
{
    switch (passMode)
    {
    case 2:
        if (renderBin == 4 || renderBin == 5 || renderBin == 21 || renderBin == 53)
            return -1;
        return renderBin == 19 ? int32_t(StateBlock::kStencilWriteOne) : int32_t(StateBlock::kStencilWriteZero);
    case 16: return int32_t(StateBlock::kColourWriteAll);
    default: break;
    }
    // Bins 4, 6 and 7 draw only into destination alpha and keep their own states in these passes.
    if (renderBin == 4 || renderBin == 6 || renderBin == 7)
        return -1;
    switch (passMode)
    {
    case 3:
    case 4: return 22;
    case 5: return 23;
    case 7: return 36;
    case 8: return 37;
    case 9: return 49;
    case 10: return 9;
    case 11: return 25;
    case 12: return 27;
    case 17: return 6;
    default: return -1;
    }
}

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

void DefineStateBlocks(RenderStateCache& cache)
{
    for (uint32_t block = 0; block < kStateBlockCount; ++block)
    {
        const StateBlockData& data = kBlocks[block];
        cache.DefineStateBlock(block, data.m_renderStates, data.m_samplerStates);
    }
    cache.SetDefaults(kDefaultRenderStates, kDefaultStageStates, kDefaultSamplerStates);
}
