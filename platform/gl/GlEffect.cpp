/*
 * Runs the techniques of an effect payload as linked OpenGL programs. A technique is settled once,
 * either refused for its features or linked through the shared cache, and the answer is kept.
 * OnBeginPass marks the changed parameters as unsent for each fragment ending, saves the draw
 * context's program, makes this effect the program source and sets the textures. BindForDraw then
 * picks the ending, binds its program and sends what that program still lacks. OnEndPass puts the
 * saved program back. Once m_link says the device is gone, no method here touches m_draw.
 */
#include "platform/gl/GlEffect.h"

#include "platform/gl/GlDrawContext.h"
#include "platform/graphics/GraphicsSamplerStates.h"

// No OpenGL call is made here. The technique list is sized from GetPayload() because `payload` has
// by then been handed to the base and may be empty.
GlEffect::GlEffect(std::shared_ptr<GlDeviceLink> link, std::shared_ptr<GlProgramCache> programs, GlDrawContext& draw,
                   EffectPayload payload)
    : EffectPayloadEffect(std::move(payload)), m_link(std::move(link)), m_programs(std::move(programs)), m_draw(draw),
      m_techniques(GetPayload().GetTechniques().size())
{
}

// The draw context holds a plain pointer to its program source, so an effect destroyed inside its
// pass must take itself out. If another source has taken over since, restoring would push that one
// aside, hence the comparison with `this`.
GlEffect::~GlEffect()
{
    if (!m_link->m_alive)
        return;
    // The programs stay in the device's cache; only a pass left open gives its program back.
    if (IsInPass() && m_draw.GetProgramSource() == this)
        RestorePreviousProgram();
}

// Never links: true can also mean that nothing rules the technique out so far.
bool GlEffect::IsTechniqueValid(uint32_t index) const
{
    return SettleTechnique(index, false);
}

bool GlEffect::IsTechniqueReady(uint32_t index)
{
    return SettleTechnique(index, true);
}

bool GlEffect::SettleTechnique(uint32_t index, bool link) const
{
    Technique& technique = m_techniques[index];
    if (technique.m_state != ELinkState_NotTried)
        return technique.m_state == ELinkState_Linked;
    const EffectPayloadTechnique& source = GetPayload().GetTechniques()[index];
    const uint16_t features = source.m_requiredFeatures;
    // A non-empty m_log doubles as the failure flag below, so each refusal must set a text.
    if ((features & ~EEffectFeature_Known) != 0)
        technique.m_log = "the technique needs features this device does not know";
    else if ((features & EEffectFeature_S3tc) != 0 && !m_link->m_nativeS3tc)
        technique.m_log = "the technique needs compressed textures";
    else if (!m_link->m_alive)
        technique.m_log = "the device is gone";
    // Validation failures other than the device being gone are final.
    if (!technique.m_log.empty())
    {
        technique.m_state = m_link->m_alive ? ELinkState_Failed : ELinkState_NotTried;
        return false;
    }
    // Only the first pass of a technique is used, here and in ProgramFor.
    const EffectPayloadPass& pass = source.m_passes[0];
    // Link answers with a reference, so a null pointer can only come from Find, when the cache has
    // no such program yet. The state then stays NotTried and a later call decides.
    GlSharedProgram* const shared =
        link ? &m_programs->Link(pass.m_vertexSource, pass.m_fragmentSource)
             : m_programs->Find(pass.m_vertexSource, pass.m_fragmentSource);
    if (shared == nullptr)
        return true;   // found out when the technique is first drawn
    // One id serves both endings of the technique. That works because each shared program records
    // its own last user.
    technique.m_userId = m_programs->NewUserId();
    const bool linked = technique.m_program.Use(*shared, technique.m_userId, GetPayload(), technique.m_log);
    technique.m_state = linked ? ELinkState_Linked : ELinkState_Failed;
    return linked;
}

const GlEffectProgram& GlEffect::ProgramFor(Technique& technique, EGlFragmentEnd& end)
{
    // A failed link is recorded as well, so it is tried once and not again at each draw.
    if (end == EGlFragmentEnd_Plain && technique.m_plainState == ELinkState_NotTried)
    {
        const EffectPayloadPass& pass = GetPayload().GetTechniques()[GetCurrentTechnique()].m_passes[0];
        GlSharedProgram& shared = m_programs->Link(pass.m_vertexSource, pass.m_fragmentSource, EGlFragmentEnd_Plain);
        // This log is dropped on purpose: the alpha-tested program can still draw, so the
        // technique has not failed and m_log must not say so.
        std::string log;
        technique.m_plainState = technique.m_plainProgram.Use(shared, technique.m_userId, GetPayload(), log)
                                     ? ELinkState_Linked
                                     : ELinkState_Failed;
    }
    if (end == EGlFragmentEnd_Plain && technique.m_plainState == ELinkState_Linked)
        return technique.m_plainProgram;
    // The caller indexes m_unsent with `end`, so it must name the program really returned. If
    // Plain was asked for but could not link, the values are then tracked under AlphaTested.
    end = EGlFragmentEnd_AlphaTested;
    return technique.m_program;
}

uint32_t GlEffect::BindForDraw(bool alphaTested)
{
    if (!m_link->m_alive)
        return 0;
    Technique& technique = m_techniques[GetCurrentTechnique()];
    EGlFragmentEnd end = alphaTested ? EGlFragmentEnd_AlphaTested : EGlFragmentEnd_Plain;
    const GlEffectProgram& program = ProgramFor(technique, end);
    // The program must be current before TakeValues and Upload, as glUniform calls act on the
    // current program.
    m_draw.BindProgramNow(program.GetName());
    // A program other techniques share holds their values when one of them drew last.
    ParameterMask& unsent = technique.m_unsent[end];
    if (program.TakeValues())
        unsent.set();
    if (unsent.any())
    {
        program.Upload(*this, unsent);
        // Only the mask of this ending is cleared. If parameter 3 changes and a plain draw sends
        // it, its bit stays set for the alpha-tested program until a draw runs that one.
        unsent.reset();
    }
    return program.GetName();
}

DeviceResult GlEffect::OnBeginPass(const ParameterMask& changed)
{
    if (!m_link->m_alive)
        return kDeviceInvalidCall;
    Technique& technique = m_techniques[GetCurrentTechnique()];
    for (ParameterMask& unsent : technique.m_unsent)
        unsent |= changed;
    // Both must be read before SetProgramSource, or the pass would save itself as the state to go
    // back to.
    m_previousProgram = m_draw.GetProgram();
    m_previousSource = m_draw.GetProgramSource();
    m_draw.SetProgramSource(this);
    // The values as they are at the pass's start, for the draws' alpha test as it is now.
    BindForDraw(m_draw.IsDrawAlphaTested());
    // Other draws may have used the units since: set every texture of the effect again.
    BindTextures(changed, true);
    return kDeviceOk;
}

void GlEffect::OnCommit(const ParameterMask& changed)
{
    if (!m_link->m_alive)
        return;
    for (ParameterMask& unsent : m_techniques[GetCurrentTechnique()].m_unsent)
        unsent |= changed;
    BindForDraw(m_draw.IsDrawAlphaTested());
    BindTextures(changed, false);
}

void GlEffect::OnEndPass()
{
    if (m_link->m_alive)
        RestorePreviousProgram();
}

// Without a previous source only SetProgram runs, so that call alone has to end this effect's role
// as source.
void GlEffect::RestorePreviousProgram()
{
    m_draw.SetProgram(m_previousProgram);
    if (m_previousSource != nullptr)
        m_draw.SetProgramSource(m_previousSource);
}

void GlEffect::BindTextures(const ParameterMask& changed, bool all)
{
    const std::vector<EffectPayloadParameter>& parameters = GetPayload().GetParameters();
    for (uint32_t i = 0; i < parameters.size(); ++i)
    {
        const EffectPayloadParameter& parameter = parameters[i];
        if (!parameter.IsObject() || parameter.m_textureUnit == EffectPayloadFormat::kNoTextureUnit)
            continue;
        if (!all && !changed.test(i))
            continue;
        const uint32_t unit = parameter.m_textureUnit;
        m_draw.SetTexture(unit, GetTextureOf(i));
        // Sampler states are set at the start of a pass only, not on a commit. Units below
        // kFirstEffectSamplerUnit keep the states set elsewhere, even if the parameter has an
        // override.
        if (all && parameter.m_hasSamplerOverride && unit >= EffectPayloadFormat::kFirstEffectSamplerUnit)
        {
            const EffectSamplerOverride& sampler = parameter.m_samplerOverride;
            m_draw.SetSamplerState(unit, ESamplerState_MinFilter, sampler.m_minFilter);
            m_draw.SetSamplerState(unit, ESamplerState_MagFilter, sampler.m_magFilter);
            m_draw.SetSamplerState(unit, ESamplerState_MipFilter, sampler.m_mipFilter);
            m_draw.SetSamplerState(unit, ESamplerState_AddressU, sampler.m_addressU);
            m_draw.SetSamplerState(unit, ESamplerState_AddressV, sampler.m_addressV);
            m_draw.SetSamplerState(unit, ESamplerState_AddressW, sampler.m_addressW);
        }
    }
}
