#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The view's ambient, directional, specular and fade lighting from the Lighting block.
class LightingBinder final : public ComponentBinder
{
public:
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

    /// Forgets the last bound Lighting block.
    static void InvalidateCache();

private:
    EffectHandle m_ambientColour;
    EffectHandle m_ambientDirection;
    EffectHandle m_ambientDirectionIntensity;
    EffectHandle m_directionalDirection;
    EffectHandle m_directionalColour;
    EffectHandle m_specularColourAndPower;
    EffectHandle m_environmentSpecular;
    EffectHandle m_fadeParams;
    EffectHandle m_fadeColour;
};
