#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The particle effects' clock, compression, alpha and view matrices.
class ParticleCameraBinder final : public ComponentBinder
{
public:
    /// Particle time wraps at this many seconds, so the shader's float keeps its precision.
    static constexpr float kTimeWrapSeconds = 32767.0f;

    /// False unless "g_TimeAndConstants", "g_Compression" and "g_ObjectToWorld" exist.
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

private:
    EffectHandle m_timeAndConstants;
    EffectHandle m_compression;
    EffectHandle m_objectToWorld;
    EffectHandle m_alpha;
    EffectHandle m_worldToScreen;
    EffectHandle m_cameraToScreen;
};
