#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The fog of the packet's view, for the shaders and for the fixed-function fog colour.
class FogBinder final : public ComponentBinder
{
public:
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

    /// The fixed-function fog colour word: red, green and blue of a 0-1 colour as bytes, alpha 255.
    static uint32_t FogColourWord(const Vector4& colour);

private:
    EffectHandle m_params;
    EffectHandle m_colour;
};
