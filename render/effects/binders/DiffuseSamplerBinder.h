#pragma once

#include "render/effects/binders/ComponentBinder.h"

/// The sprite material: its state words go to the render state cache and its first texture to
/// "g_samDiffuse".
class DiffuseSamplerBinder final : public ComponentBinder
{
public:
    /// The bin a packet without a material draws in.
    static constexpr uint32_t kNoMaterialBin = 10;
    /// Flag bit raised for packets that draw from buffer memory.
    static constexpr uint32_t kMemoryDrawFlag = 0x10;

    bool BindParameters(DeviceEffect* effect) override;
    void BindPacket(const RenderPacket& /*packet*/) override {}
    /// `material` is the sprite material of the packet's Substance block.
    void BindMaterial(const RenderPacket& packet, const RenderMaterial* material, const GeometryRecord& geometry) override;

private:
    EffectHandle m_diffuse;
};
