/*
 * Translates the recorded Direct3D states into OpenGL calls and into the fixed-state uniform
 * block. PrepareDraw calls these methods in a fixed order: ApplyStateGroups sends the changed
 * groups and fills m_fixedState, ApplyStencil decides whether the stencil test is needed,
 * ApplyFixedState uploads the block, and BindTexturesAndSamplers brings the texture units up to
 * date. They read the shadow's dirty marks without clearing them, which PrepareDraw does once all
 * have run.
 */
#include "platform/gl/GlDrawContext.h"

#include "platform/gl/GlStateTables.h"
#include "platform/gl/GlStencilWrites.h"
#include "platform/gl/GlSurface.h"
#include "platform/gl/GlTexture.h"

#include <epoxy/gl.h>

#include <algorithm>

// The draw context's half that sends the changed state groups to OpenGL before a draw.

namespace
{
constexpr uint32_t kStencilBits = 0xFF;
constexpr uint32_t kAlphaRefBits = 0xFF;

GLboolean GlBool(bool value)
{
    return value ? GL_TRUE : GL_FALSE;
}

void SetCapability(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}
} // namespace

// The stencil group is absent here because ApplyStencil handles it. Alpha test and clip plane
// values go only into m_fixedState and reach the shader when ApplyFixedState uploads it.
void GlDrawContext::ApplyStateGroups(uint32_t groups)
{
    const GlRenderStateShadow& s = m_shadow;
    if ((groups & EGlStateGroup_Depth) != 0)
    {
        SetCapability(GL_DEPTH_TEST, s.GetRenderState(ERenderState_ZEnable) != EZBuffer_Off);
        glDepthMask(GlBool(s.GetRenderState(ERenderState_ZWriteEnable) != 0));
        glDepthFunc(GlCompareFunction(s.GetRenderState(ERenderState_ZFunc)));
    }
    if ((groups & EGlStateGroup_Blend) != 0)
    {
        SetCapability(GL_BLEND, s.GetRenderState(ERenderState_AlphaBlendEnable) != 0);
        const GLenum source = GlBlendFactor(s.GetRenderState(ERenderState_SrcBlend));
        const GLenum destination = GlBlendFactor(s.GetRenderState(ERenderState_DestBlend));
        const GLenum equation = GlBlendEquation(s.GetRenderState(ERenderState_BlendOp));
        // With separate alpha blending off, the colour factors and equation apply to alpha too,
        // and the states for alpha are ignored.
        if (s.GetRenderState(ERenderState_SeparateAlphaBlendEnable) != 0)
        {
            glBlendFuncSeparate(source, destination, GlBlendFactor(s.GetRenderState(ERenderState_SrcBlendAlpha)),
                                GlBlendFactor(s.GetRenderState(ERenderState_DestBlendAlpha)));
            glBlendEquationSeparate(equation, GlBlendEquation(s.GetRenderState(ERenderState_BlendOpAlpha)));
        }
        else
        {
            glBlendFunc(source, destination);
            glBlendEquation(equation);
        }
    }
    if ((groups & EGlStateGroup_Cull) != 0)
    {
        // Direct3D culls by the winding on screen. Clip control keeps OpenGL's facing as the
        // clip-space winding, where CW is "back" under GL_CCW; the shader's own y flip (no
        // clip control) reverses every winding, so the front face swaps.
        const uint32_t cull = s.GetRenderState(ERenderState_CullMode);
        // Any value other than CW or CCW switches culling off; the face chosen below then has no
        // effect.
        SetCapability(GL_CULL_FACE, cull == ECullMode_CW || cull == ECullMode_CCW);
        glFrontFace(m_clipControl ? GL_CCW : GL_CW);
        glCullFace(cull == ECullMode_CCW ? GL_FRONT : GL_BACK);
    }
    if ((groups & EGlStateGroup_ColourMask) != 0)
    {
        const uint32_t mask = s.GetRenderState(ERenderState_ColourWriteEnable);
        glColorMask(GlBool((mask & EColourWrite_Red) != 0), GlBool((mask & EColourWrite_Green) != 0),
                    GlBool((mask & EColourWrite_Blue) != 0), GlBool((mask & EColourWrite_Alpha) != 0));
    }
    if ((groups & EGlStateGroup_AlphaTest) != 0)
    {
        m_fixedState.m_alphaTest[0] = s.GetRenderState(ERenderState_AlphaTestEnable) != 0 ? 1 : 0;
        m_fixedState.m_alphaTest[1] = int32_t(s.GetRenderState(ERenderState_AlphaFunc));
        // Only the low 8 bits of the reference are kept, so 0x180 reaches the shader as 0x80, or
        // 128.
        m_fixedState.m_alphaTest[2] = int32_t(s.GetRenderState(ERenderState_AlphaRef) & kAlphaRefBits);
    }
    if ((groups & EGlStateGroup_Clip) != 0)
    {
        // Drivers differ on whether a disabled clip distance the shader writes still clips
        // (Mesa 22 clips). The distance stays enabled, and a disabled plane 0 reaches the shader
        // as one that keeps everything in front of the eye (distance = w).
        glEnable(GL_CLIP_DISTANCE0);
        const bool enabled = (s.GetRenderState(ERenderState_ClipPlaneEnable) & 1u) != 0;
        static constexpr ClipPlane kKeepAll = {0.0f, 0.0f, 0.0f, 1.0f};
        const ClipPlane& plane = enabled ? m_clipPlane : kKeepAll;
        std::copy(plane.begin(), plane.end(), m_fixedState.m_clipPlane0);
    }
    if ((groups & EGlStateGroup_Multisample) != 0)
    {
        SetCapability(GL_MULTISAMPLE, s.GetRenderState(ERenderState_MultisampleAntialias) != 0);
    }
}

void GlDrawContext::ApplyStencil(bool dirty)
{
    const GlRenderStateShadow& s = m_shadow;
    const bool enabled = s.GetRenderState(ERenderState_StencilEnable) != 0;
    const GlStencilStates states = {
        s.GetRenderState(ERenderState_StencilFunc),      s.GetRenderState(ERenderState_StencilRef),
        s.GetRenderState(ERenderState_StencilMask),      s.GetRenderState(ERenderState_StencilWriteMask),
        s.GetRenderState(ERenderState_StencilFail),      s.GetRenderState(ERenderState_StencilZFail),
        s.GetRenderState(ERenderState_StencilPass),
    };
    bool leaveOut = false;
    // A known value of -1 means the stencil contents are not uniform or not known, and the test is
    // then sent just as the states have it.
    if (enabled && m_depthStencil != nullptr && m_depthStencil->GetKnownStencil() >= 0)
    {
        // The known value stands for every pixel, so one evaluation covers the draw. With known 0,
        // full masks and all operations set to keep, Equal against 0 passes and the test is left
        // out; Equal against 1 fails, so the test stays on to reject the fragments.
        const GlStencilOutcome outcome = GetStencilOutcome(states, uint32_t(m_depthStencil->GetKnownStencil()));
        // The value is forgotten as soon as the draw may write, since its triangles need not cover
        // the whole surface and the result may no longer be uniform.
        if (outcome.m_writes)
            m_depthStencil->SetKnownStencil(-1);
        else
            leaveOut = outcome.m_passes;
    }
    // Even with clean states the test must be sent again when the decision flips, for example
    // after a clear has made the value known.
    if (!dirty && leaveOut == m_stencilLeftOut)
    {
        return;
    }
    m_stencilLeftOut = leaveOut;
    // Judged by the write mask's low 8 bits alone, so a draw counts as stencil writing even if its
    // operations keep the value.
    m_stencilWriting = enabled && !leaveOut && (states.m_writeMask & kStencilBits) != 0;
    SetCapability(GL_STENCIL_TEST, enabled && !leaveOut);
    glStencilFunc(GlCompareFunction(states.m_function), GLint(states.m_reference & kStencilBits), states.m_readMask);
    glStencilMask(states.m_writeMask);
    glStencilOp(GlStencilOperation(states.m_failOperation), GlStencilOperation(states.m_depthFailOperation),
                GlStencilOperation(states.m_passOperation));
}

// Uploads the whole block when anything in it changed. The indexed binding is renewed along with
// it, so InvalidateBindings needs only the one dirty flag to restore both.
void GlDrawContext::ApplyFixedState()
{
    if (!m_fixedStateDirty)
    {
        return;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, m_fixedStateBuffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(GlFixedState), &m_fixedState);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, kGlFixedStateBinding, m_fixedStateBuffer);
    m_fixedStateDirty = false;
}

void GlDrawContext::BindTexturesAndSamplers()
{
    // A unit is visited when its texture or its sampler states changed; both lead to a fresh
    // sampler lookup, but only a texture change rebinds the texture.
    const uint32_t units = m_dirtyTextures | m_shadow.GetDirtySamplers();
    for (uint32_t unit = 0; unit < m_textures.size(); ++unit)
    {
        if ((units & (1u << unit)) == 0)
        {
            continue;
        }
        glActiveTexture(GL_TEXTURE0 + unit);
        if ((m_dirtyTextures & (1u << unit)) != 0)
        {
            const GLenum target = m_textures[unit] != nullptr ? m_textures[unit]->GetTarget() : GL_TEXTURE_2D;
            // A unit has a separate binding for each texture target, so moving from one kind of
            // texture to another would leave the old one bound beside the new. A recorded target
            // of 0 means nothing was bound there yet.
            if (m_boundTargets[unit] != 0 && m_boundTargets[unit] != target)
            {
                glBindTexture(m_boundTargets[unit], 0);
            }
            glBindTexture(target, m_textures[unit] != nullptr ? m_textures[unit]->GetName() : 0);
            m_boundTargets[unit] = target;
        }
        const uint32_t sampler = m_samplers.Get(m_shadow, unit);
        // Different changes can lead back to the same sampler object, in which case the bind is
        // skipped.
        if (m_boundSamplers[unit] != sampler)
        {
            glBindSampler(unit, sampler);
            m_boundSamplers[unit] = sampler;
        }
    }
    // Clears only the texture bits; the sampler bits belong to the shadow and go with its
    // ClearDirty in PrepareDraw.
    m_dirtyTextures = 0;
}
