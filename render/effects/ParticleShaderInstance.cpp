/*
 * Drives an effect through three binders: the camera, transform and sampler binders each take the
 * packet, and only the sampler takes the material.
 */
#include "render/effects/ParticleShaderInstance.h"

void ParticleShaderInstance::BindPacket(const RenderPacket& packet)
{
    m_camera.BindPacket(packet);
    m_transform.BindPacket(packet);
    m_sampler.BindPacket(packet);
}

void ParticleShaderInstance::BindMaterial(const RenderPacket& packet, const RenderMaterial* material,
                                          const GeometryRecord& geometry)
{
    m_sampler.BindMaterial(packet, material, geometry);
}

DeviceResult ParticleShaderInstance::BindParameters()
{
    DeviceEffect* const effect = GetDeviceEffect();
    bool complete = m_camera.BindParameters(effect);
    // The call stands left of && so that an earlier miss cannot short-circuit it and leave this
    // binder's names unlooked up.
    complete = m_transform.BindParameters(effect) && complete;
    complete = m_sampler.BindParameters(effect) && complete;
    return complete ? kDeviceOk : kDeviceNotFound;
}
