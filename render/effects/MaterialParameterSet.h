#pragma once

#include "render/effects/EffectKey.h"
#include "render/effects/EffectParameterTable.h"
#include "render/effects/ResourceRegistryEntry.h"
#include "render/resources/TextureReference.h"

#include <cstdint>
#include <memory>
#include <vector>

class ResourceRegistry;

/// A pass's named shader values (textures by registry key, one float).
using MaterialPassParameters = ParameterTable<16, 17>;

/// How one material variant draws in one pass: the effect to use, its shader values and the
/// fixed-function state words handed to the render state cache.
struct MaterialPassBlock
{
    EffectKey m_effectKey;               ///< the null key: the pass is not drawn
    MaterialPassParameters m_parameters;
    uint32_t m_renderBin = 0;
    uint32_t m_blendMode = 0;
    uint32_t m_renderFlags = 0;          ///< the render flag word (flags byte | material word << 8)
    uint32_t m_sortBin = 0;              ///< the render bin again
};

/// A material variant list's draw data, worked out once when the model's materials arrive and
/// registered under the list's key (list index | container id << 16): for every variant and each
/// of six passes a MaterialPassBlock, variant-major. Draw entries that take the per-entry effect
/// path point at one of these.
struct MaterialParameterSet : public RegistryEntry
{
    static constexpr uint32_t kPassCount = 6;

    MaterialParameterSet(uint32_t keyLow, uint32_t keyHigh) : RegistryEntry(keyLow, keyHigh) {}
    /// A set made by CreateMaterialParameterSet leaves the registry it was published in (where the
    /// registry still holds this very set under its key) and takes its texture references along.
    ~MaterialParameterSet() override;

    uint32_t m_variantCount = 0;
    float m_animationRate = 0.0f;                ///< the list's float: frames a second of an animated list, else 0
    MaterialPassBlock* m_passBlocks = nullptr;   ///< m_variantCount * kPassCount blocks, owned by the maker

    /// The block of (variant modulo the variant count, pass); null without variants or for a pass
    /// beyond the six.
    const MaterialPassBlock* GetPassBlock(uint32_t variant, uint32_t pass) const
    {
        if (m_passBlocks == nullptr || m_variantCount == 0 || pass >= kPassCount)
            return nullptr;
        return &m_passBlocks[(variant % m_variantCount) * kPassCount + pass];
    }

    // What a set made by CreateMaterialParameterSet owns (sets made by hand leave these empty).
    std::unique_ptr<MaterialPassBlock[]> m_ownedBlocks;
    std::vector<std::unique_ptr<TextureReference>> m_textureReferences;
    ResourceRegistry* m_registry = nullptr;      ///< where the set and its references are published
};
