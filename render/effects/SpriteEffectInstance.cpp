/*
 * Drives an effect through a set of binders, each looking after its own group of parameters, and
 * adds two plain floats of its own. BindParameters looks up the handles that the later per-packet
 * and per-material calls write through, so it has to come first. Begin drops cached bindings when
 * a different instance was current.
 */
#include "render/effects/SpriteEffectInstance.h"

#include "render/effects/RenderPacket.h"

#include "platform/graphics/DeviceEffect.h"

namespace
{
void SetFloat(DeviceEffect* effect, EffectHandle handle, float value)
{
    // A parameter the effect does not have is skipped quietly.
    if (effect != nullptr && handle.IsValid())
        effect->SetValue(handle, &value, sizeof(value));
}
} // namespace

uint32_t SpriteEffectInstance::Begin()
{
    // These caches are static, hence shared between instances: what another instance bound last
    // does not hold for this one's effect.
    if (GetCurrent() != this)
    {
        TransformBinder::InvalidateCache();
        LightingBinder::InvalidateCache();
        LightInstanceBinder::InvalidateCache();
        EmissiveBinder::InvalidateCache();
    }
    return EffectInstance::Begin();
}

void SpriteEffectInstance::BindPacket(const RenderPacket& packet)
{
    m_transform.BindPacket(packet);
    m_fog.BindPacket(packet);
    m_lighting.BindPacket(packet);
    m_lightInstance.BindPacket(packet);
    m_uvScale.BindPacket(packet);
    m_environmentMap.BindPacket(packet);
    m_emissive.BindPacket(packet);
    m_sampler.BindPacket(packet);
    DeviceEffect* const effect = GetDeviceEffect();
    SetFloat(effect, m_alpha, packet.m_alpha);
    SetFloat(effect, m_brightness, kBrightness);
}

void SpriteEffectInstance::BindMaterial(const RenderPacket& packet, const RenderMaterial* material,
                                        const GeometryRecord& geometry)
{
    m_transform.BindMaterial(packet, material, geometry);
    m_environmentMap.BindMaterial(packet, material, geometry);
    m_sampler.BindMaterial(packet, material, geometry);
}

DeviceResult SpriteEffectInstance::BindParameters()
{
    DeviceEffect* const effect = GetDeviceEffect();
    bool complete = m_transform.BindParameters(effect);
    // The call stands left of && so that it runs even after an earlier binder failed; the other
    // way round, the remaining binders would keep stale handles.
    complete = m_fog.BindParameters(effect) && complete;
    complete = m_lighting.BindParameters(effect) && complete;
    complete = m_uvScale.BindParameters(effect) && complete;
    complete = m_environmentMap.BindParameters(effect) && complete;
    complete = m_lightInstance.BindParameters(effect) && complete;
    complete = m_emissive.BindParameters(effect) && complete;
    complete = m_sampler.BindParameters(effect) && complete;
    // The two floats are optional: a missing name leaves the result unchanged.
    m_alpha = effect != nullptr ? effect->GetParameterByName("g_fAlpha") : EffectHandle{};
    m_brightness = effect != nullptr ? effect->GetParameterByName("g_fBrightness") : EffectHandle{};
    return complete ? kDeviceOk : kDeviceNotFound;
}
