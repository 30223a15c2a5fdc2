#pragma once

#include "render/effects/binders/DiffuseSamplerBinder.h"
#include "render/effects/EffectInstance.h"
#include "render/effects/binders/EmissiveBinder.h"
#include "render/effects/binders/EnvironmentMapBinder.h"
#include "render/effects/binders/FogBinder.h"
#include "render/effects/binders/LightInstanceBinder.h"
#include "render/effects/binders/LightingBinder.h"
#include "render/effects/binders/TransformBinder.h"
#include "render/effects/binders/UVScaleBinder.h"

/// Drives the sprite and overhead-map effects.
class SpriteEffectInstance final : public EffectInstance
{
public:
    /// The brightness every sprite is drawn at.
    static constexpr float kBrightness = 0.5f;

    /// After another instance, first forgets the blocks the transform, lighting, light-instance
    /// and emissive binders bound last; then begins.
    uint32_t Begin() override;
    void BindPacket(const RenderPacket& packet) override;
    void BindMaterial(const RenderPacket& packet, const RenderMaterial* material, const GeometryRecord& geometry) override;
    /// Every binder looks its names up, then "g_fAlpha" and "g_fBrightness"; NotFound when a
    /// binder misses a name it needs.
    DeviceResult BindParameters() override;

private:
    TransformBinder m_transform;
    FogBinder m_fog;
    LightingBinder m_lighting;
    UVScaleBinder m_uvScale;
    EnvironmentMapBinder m_environmentMap;
    LightInstanceBinder m_lightInstance;
    EmissiveBinder m_emissive;
    DiffuseSamplerBinder m_sampler;
    EffectHandle m_alpha;
    EffectHandle m_brightness;
};
