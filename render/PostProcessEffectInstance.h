#pragma once

#include "render/EffectInstance.h"

/// Drives the three post-process effects (single transform, colour threshold, four transforms).
/// The post-process parameters come with the post-processing passes.
class PostProcessEffectInstance final : public EffectInstance
{
public:
    /// Texture stages unbound before a post-process effect begins.
    static constexpr uint32_t kClearedStages = 8;

    /// Unbinds the textures of stages 0-7, then begins.
    uint32_t Begin() override;
};
