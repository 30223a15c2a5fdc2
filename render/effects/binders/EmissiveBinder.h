#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The emissive and reflective amounts of the VertexLighting block.
class EmissiveBinder final : public ComponentBinder
{
public:
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

    /// Forgets the last bound VertexLighting block.
    static void InvalidateCache();

private:
    EffectHandle m_emissive;
    EffectHandle m_reflective;
};
