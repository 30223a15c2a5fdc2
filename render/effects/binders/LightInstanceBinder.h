#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// One light instance (the AM2 block): its direction and colour, and the ambient colour it brings.
class LightInstanceBinder final : public ComponentBinder
{
public:
    /// An ambient colour whose every component lies this close to 0 counts as "none".
    static constexpr float kZeroAmbient = 0.00001f;

    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

    /// Forgets the last bound AM2 block.
    static void InvalidateCache();

private:
    EffectHandle m_direction;
    EffectHandle m_colour;
    EffectHandle m_ambientColour;
};
