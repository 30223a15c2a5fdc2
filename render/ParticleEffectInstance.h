#pragma once

#include "render/DiffuseSamplerBinder.h"
#include "render/EffectInstance.h"
#include "render/ParticleCameraBinder.h"
#include "render/TransformBinder.h"

/// Drives the particle and line-particle effects.
class ParticleEffectInstance final : public EffectInstance
{
public:
    void BindPacket(const RenderPacket& packet) override;
    void BindMaterial(const RenderPacket& packet, const RenderMaterial* material, const GeometryRecord& geometry) override;
    /// Every binder looks its names up; NotFound when one misses a name it needs.
    DeviceResult BindParameters() override;

private:
    ParticleCameraBinder m_camera;
    TransformBinder m_transform;
    DiffuseSamplerBinder m_sampler;
};
