/*
 * Stores the render, sampler and texture-stage states in plain tables and records which of them
 * have to be sent to OpenGL again. A setter checks its indices, stores the value and, for render
 * and sampler states, marks a dirty bit only when the value changed. Render states are marked by
 * group, samplers one by one. Nothing here calls OpenGL: the user of the class reads the dirty
 * bits, sends what they name and then clears them. Resetting the tables marks everything, since
 * what OpenGL holds may then differ anywhere.
 */
#include "platform/gl/GlRenderStateShadow.h"

#include <bit>
#include <cstring>

namespace
{
// State values are 32-bit words, so a float state is stored as its bit pattern and not converted:
// 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr uint32_t kMaxAnisotropyDefault = 1;
} // namespace

// Maps a state to the group that is sent as a whole, so a change to one blend factor brings the
// blend switch, the other factors and the equations along. A new state that OpenGL must see needs
// a case here, or setting it will mark nothing.
uint32_t GlRenderStateShadow::GroupOf(uint32_t state)
{
    switch (state)
    {
    case ERenderState_ZEnable:
    case ERenderState_ZWriteEnable:
    case ERenderState_ZFunc:
        return EGlStateGroup_Depth;
    case ERenderState_AlphaBlendEnable:
    case ERenderState_SrcBlend:
    case ERenderState_DestBlend:
    case ERenderState_BlendOp:
    case ERenderState_SeparateAlphaBlendEnable:
    case ERenderState_SrcBlendAlpha:
    case ERenderState_DestBlendAlpha:
    case ERenderState_BlendOpAlpha:
        return EGlStateGroup_Blend;
    case ERenderState_CullMode:
        return EGlStateGroup_Cull;
    case ERenderState_StencilEnable:
    case ERenderState_StencilFail:
    case ERenderState_StencilZFail:
    case ERenderState_StencilPass:
    case ERenderState_StencilFunc:
    case ERenderState_StencilRef:
    case ERenderState_StencilMask:
    case ERenderState_StencilWriteMask:
        return EGlStateGroup_Stencil;
    case ERenderState_ColourWriteEnable:
        return EGlStateGroup_ColourMask;
    case ERenderState_AlphaTestEnable:
    case ERenderState_AlphaFunc:
    case ERenderState_AlphaRef:
        return EGlStateGroup_AlphaTest;
    case ERenderState_ClipPlaneEnable:
        return EGlStateGroup_Clip;
    case ERenderState_MultisampleAntialias:
        return EGlStateGroup_Multisample;
    // A group of 0 adds no bit when SetRenderState ORs it in, so such a state is stored and sends
    // nothing.
    default:
        return 0;
    }
}

void GlRenderStateShadow::ResetToDefaults(bool autoDepthStencil)
{
    // Zero is the default of every state not named below, such as alpha blending, the alpha test,
    // the stencil test and the clip planes, so only the others are listed.
    m_renderStates.fill(0);
    // This writes the table directly, without comparing or marking; the MarkAllDirty at the end
    // covers all of it.
    auto set = [this](ERenderState state, uint32_t value) { m_renderStates[state] = value; };
    set(ERenderState_ZEnable, autoDepthStencil ? EZBuffer_On : EZBuffer_Off);
    set(ERenderState_FillMode, EFillMode_Solid);
    set(ERenderState_ShadeMode, EShadeMode_Gouraud);
    set(ERenderState_ZWriteEnable, 1);
    set(ERenderState_LastPixel, 1);
    set(ERenderState_SrcBlend, EBlend_One);
    set(ERenderState_DestBlend, EBlend_Zero);
    set(ERenderState_CullMode, ECullMode_CCW);
    set(ERenderState_ZFunc, ECompareFunc_LessEqual);
    set(ERenderState_AlphaFunc, ECompareFunc_Always);
    set(ERenderState_FogEnd, FloatBits(1.0f));
    set(ERenderState_FogDensity, FloatBits(1.0f));
    set(ERenderState_StencilFail, EStencilOp_Keep);
    set(ERenderState_StencilZFail, EStencilOp_Keep);
    set(ERenderState_StencilPass, EStencilOp_Keep);
    set(ERenderState_StencilFunc, ECompareFunc_Always);
    set(ERenderState_StencilMask, kAllBits);
    set(ERenderState_StencilWriteMask, kAllBits);
    set(ERenderState_TextureFactor, kAllBits);
    set(ERenderState_Clipping, 1);
    set(ERenderState_Lighting, 1);
    set(ERenderState_ColourVertex, 1);
    set(ERenderState_LocalViewer, 1);
    set(ERenderState_DiffuseMaterialSource, EMaterialColourSource_Colour1);
    set(ERenderState_SpecularMaterialSource, EMaterialColourSource_Colour2);
    set(ERenderState_MultisampleAntialias, 1);
    set(ERenderState_MultisampleMask, kAllBits);
    set(ERenderState_ColourWriteEnable, EColourWrite_All);
    set(ERenderState_BlendOp, EBlendOp_Add);
    set(ERenderState_SrcBlendAlpha, EBlend_One);
    set(ERenderState_DestBlendAlpha, EBlend_Zero);
    set(ERenderState_BlendOpAlpha, EBlendOp_Add);

    for (auto& sampler : m_samplerStates)
    {
        sampler.fill(0);
        sampler[ESamplerState_AddressU] = ETextureAddress_Wrap;
        sampler[ESamplerState_AddressV] = ETextureAddress_Wrap;
        sampler[ESamplerState_AddressW] = ETextureAddress_Wrap;
        sampler[ESamplerState_MagFilter] = ETextureFilter_Point;
        sampler[ESamplerState_MinFilter] = ETextureFilter_Point;
        sampler[ESamplerState_MipFilter] = ETextureFilter_None;
        // A maximum of 1 means no anisotropic filtering.
        sampler[ESamplerState_MaxAnisotropy] = kMaxAnisotropyDefault;
    }
    // Only stage 0 starts enabled, multiplying the texture's colour with the current one and
    // taking alpha from the texture. The stages after it are disabled.
    for (uint32_t stage = 0; stage < kSamplerCount; ++stage)
    {
        auto& states = m_stageStates[stage];
        states.fill(0);
        states[ETextureStageState_ColourOp] = stage == 0 ? ETextureOp_Modulate : ETextureOp_Disable;
        states[ETextureStageState_ColourArg1] = ETextureArg_Texture;
        states[ETextureStageState_ColourArg2] = ETextureArg_Current;
        states[ETextureStageState_AlphaOp] = stage == 0 ? ETextureOp_SelectArg1 : ETextureOp_Disable;
        states[ETextureStageState_AlphaArg1] = ETextureArg_Texture;
        states[ETextureStageState_AlphaArg2] = ETextureArg_Current;
        // Each stage reads the texture coordinate set of its own number, so stage 2 starts with
        // set 2.
        states[ETextureStageState_TexCoordIndex] = stage;
    }
    MarkAllDirty();
}

bool GlRenderStateShadow::SetRenderState(uint32_t state, uint32_t value)
{
    // A number outside the table is refused before anything is touched, so neither the values nor
    // the dirty bits change.
    if (state >= kRenderStateCount)
    {
        return false;
    }
    // The bits add up until they are cleared: a new ZFunc marks 1 and a new CullMode marks 4,
    // which together give 5. Setting a state away and back again still leaves its group marked,
    // because the value last sent is not kept.
    if (m_renderStates[state] != value)
    {
        m_renderStates[state] = value;
        m_dirtyGroups |= GroupOf(state);
    }
    return true;
}

bool GlRenderStateShadow::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    if (sampler >= kSamplerCount || state >= kSamplerStateCount)
    {
        return false;
    }
    if (m_samplerStates[sampler][state] != value)
    {
        m_samplerStates[sampler][state] = value;
        // One bit covers all states of a sampler: a new filter on sampler 3 sets bit 3, which is
        // 8, and leaves the other samplers alone.
        m_dirtySamplers |= 1u << sampler;
    }
    return true;
}

bool GlRenderStateShadow::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= kSamplerCount || state >= kTextureStageStateCount)
    {
        return false;
    }
    // Stages have no dirty bits, so the value is stored without a comparison.
    m_stageStates[stage][state] = value;
    return true;
}

void GlRenderStateShadow::MarkAllDirty()
{
    m_dirtyGroups = EGlStateGroup_All;
    // This sets the lowest kSamplerCount bits; 8 samplers would give 0xFF. The count must stay
    // below 32, since shifting a 32-bit value by 32 is undefined.
    m_dirtySamplers = (1u << kSamplerCount) - 1;
}
