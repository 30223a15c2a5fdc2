/*
 * Copies a packet's Lighting block into the effect's lighting parameters. The ambient colour goes
 * out for each packet that has the block, and the rest only when the block or the effect differs
 * from the last one bound. That record is shared by the instances of this binder and compares
 * addresses, so a block refilled in place needs InvalidateCache before its new values are sent.
 */
#include "render/effects/binders/LightingBinder.h"

#include "render/effects/RenderPacket.h"

namespace
{
BinderBlockCache g_lastLighting;

/// The environment map blends its specular colour half in.
constexpr float kEnvironmentSpecularLerp = 0.5f;
} // namespace

bool LightingBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_ambientColour = Lookup("s_LightAmbientColour");
    m_ambientDirection = Lookup("s_LightAmbientDirection");
    m_ambientDirectionIntensity = Lookup("s_LightAmbientDirectionIntensity");
    m_directionalDirection = Lookup("s_LightDirectionalDirection");
    m_directionalColour = Lookup("s_LightDirectionalColour");
    m_specularColourAndPower = Lookup("g_SpecColourAndPower");
    m_environmentSpecular = Lookup("g_envSpecColourAndLerpFactor");
    m_fadeParams = Lookup("s_LightDirectionalFadeParams");
    m_fadeColour = Lookup("s_LightDirectionalFadeColour");
    return true;
}

void LightingBinder::BindPacket(const RenderPacket& packet)
{
    const LightingBlock* const block = packet.Get<EPacketComponent_Lighting>();
    if (block == nullptr)
        return;
    // The ambient colour is shared with the light-instance binder, which may have changed it.
    SetVector(m_ambientColour, block->m_ambientColour);
    if (g_lastLighting.IsSame(block, m_effect))
        return;
    g_lastLighting.Remember(block, m_effect);

    // The direction's handle decides for the pair: an effect without it is not given the intensity
    // either.
    if (m_ambientDirection.IsValid())
    {
        SetVector(m_ambientDirection, block->m_ambientDirection);
        SetFloat(m_ambientDirectionIntensity, block->m_ambientDirectionIntensity);
    }
    SetVector(m_directionalDirection, block->m_directionalDirection);
    Vector4 directional = block->m_directionalColour;
    // The w of the block's colour is replaced by 1 in a copy, so the block itself stays as it was.
    directional.w = 1.0f;
    SetVector(m_directionalColour, directional);
    SetVector(m_specularColourAndPower, block->m_specularColourAndPower);
    // Shares the specular colour but not the power: w carries the blend factor here, so (0.2, 0.3,
    // 0.4, 16) goes out as (0.2, 0.3, 0.4, 0.5).
    Vector4 environmentSpecular = block->m_specularColourAndPower;
    environmentSpecular.w = kEnvironmentSpecularLerp;
    SetVector(m_environmentSpecular, environmentSpecular);
    // As above, one handle decides for both fade values.
    if (m_fadeParams.IsValid())
    {
        SetVector(m_fadeParams, block->m_directionalFadeParams);
        SetVector(m_fadeColour, block->m_directionalFadeColour);
    }
}

void LightingBinder::InvalidateCache()
{
    g_lastLighting.Invalidate();
}
