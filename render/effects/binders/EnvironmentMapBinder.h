#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The environment map: its transform per packet, and its texture and blend switches per material.
class EnvironmentMapBinder final : public ComponentBinder
{
public:
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;
    void BindMaterial(const RenderPacket& packet, const RenderMaterial* material, const GeometryRecord& geometry) override;

private:
    EffectHandle m_worldToEnvMap;
    EffectHandle m_texture;
    EffectHandle m_alphaBound;
    EffectHandle m_additive;
};
