#pragma once

#include "render/device/RenderFlags.h"
#include "render/device/RenderStateBlocks.h"
#include "render/effects/EffectInstance.h"

#include "platform/graphics/DeviceEffect.h"

#include <cstdint>

struct FourTapPass;
struct PassCommand;

/// Drives the three post-process effects (single transform, colour threshold, four transforms):
/// each packet carries the render command it was made from and the textures it reads, and the
/// command's type says which parameters it feeds. One instance class serves all three effects,
/// so a parameter an effect lacks is simply not set.
class PostProcessEffectInstance final : public EffectInstance
{
public:
    /// Texture stages unbound before a post-process effect begins.
    static constexpr uint32_t kClearedStages = 8;
    /// The blend mode every post-process pass draws with (two-sided, with render flags), and the
    /// render flag it adds (RenderFlag::kTwoSided).
    static constexpr uint32_t kBlendMode = EBlendMode_TwoSidedFlagged;
    static constexpr uint32_t kAddedRenderFlag = RenderFlag::kTwoSided;
    static constexpr uint32_t kTaps = 4;

    /// Unbinds the textures of stages 0-7, then begins.
    uint32_t Begin() override;
    /// The command's matrices and colours.
    void BindPacket(const RenderPacket& packet) override;
    /// The command's textures (and a four-tap pass's modulations), render bin and flag word.
    void BindMaterial(const RenderPacket& packet, const RenderMaterial* material,
                      const GeometryRecord& geometry) override;
    /// Looks every post-process parameter up by name; answers Ok.
    DeviceResult BindParameters() override;

private:
    void BindPass(const PassCommand& command, bool threshold);
    void BindFourTap(const FourTapPass& command);
    void SetStates(uint32_t renderBin, uint32_t renderFlags);

    EffectHandle m_objectToWorld;
    EffectHandle m_texToWorld;
    EffectHandle m_diffuseOffset;
    EffectHandle m_diffuseMultiplier;
    EffectHandle m_diffuseSampler;
    EffectHandle m_tapTexToWorld;
    EffectHandle m_tapColourMods[kTaps];
    EffectHandle m_tapTextures[kTaps];
    EffectHandle m_colourThreshold;
};
