#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// Places the object: its world and screen transforms, vertex scale, depth bias and the camera
/// position.
class TransformBinder final : public ComponentBinder
{
public:
    /// False unless "g_ObjectToWorld" and "g_ObjectToScreen" exist.
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

    /// Forgets the last bound Transform block.
    static void InvalidateCache();

private:
    EffectHandle m_objectToWorld;
    EffectHandle m_objectToScreen;
    EffectHandle m_vertexScale;
    EffectHandle m_depthBias;
    EffectHandle m_cameraPosition;
};
