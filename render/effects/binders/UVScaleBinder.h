#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The texture coordinate scale and translation of the UVScaleTransform block.
class UVScaleBinder final : public ComponentBinder
{
public:
    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& packet) override;

private:
    EffectHandle m_scaleAndTranslate;
};
