#pragma once

#include "render/effects/binders/DiffuseSamplerBinder.h"
#include "render/effects/EffectInstance.h"
#include "render/effects/binders/ParticleCameraBinder.h"
#include "render/effects/binders/TransformBinder.h"

/// Drives the particle and line-particle effects.
class ParticleShaderInstance final : public EffectInstance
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
