/*
 * Turns a material's bytes, the kind of model and the pass into the key of the effect to draw
 * with. The bytes first become a component mask; the render bin and model kind then decide which
 * family's key function receives it and which bits are dropped on the way. The tests run in a
 * fixed order and the first match answers, with the static family as the fallback.
 */
#include "render/effects/SelectEffectKey.h"

#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"
#include "render/resources/ModelMaterial.h"

namespace
{
// Render bins that change the choice.
constexpr int32_t kBinVehicleFirst = 16;   ///< 16 and 17 are vehicle materials whatever the model
constexpr int32_t kBinVehicleLast = 17;
constexpr int32_t kBinReflective = 19;     ///< keeps only its normal map in pass 2
constexpr int32_t kBinHyperLow = 25;
constexpr int32_t kBinShadow = 34;
constexpr int32_t kBinNoEffectFirst = 43;  ///< 43 and 44 are drawn without an effect
constexpr int32_t kBinNoEffectLast = 44;

constexpr uint32_t kShadowedPass = 1;
constexpr uint32_t kMainPass = 2;

/// Either of the two low bits of a mask byte.
constexpr uint8_t kMaskLowBits = 0x3;
/// Bit of mask byte 0 that bounds the environment map by alpha.
constexpr uint8_t kMaskEnvAlphaBound = 0x2;
} // namespace

MaterialEffectBytes MaterialEffectBytes::From(const ModelMaterial& material)
{
    MaterialEffectBytes bytes;
    bytes.m_mask0 = material.m_mask0;
    bytes.m_mask1 = material.m_mask1;
    bytes.m_flags = material.m_flagByte;
    bytes.m_renderBin = int8_t(material.m_renderBin);
    return bytes;
}

uint32_t MaterialComponentMask(const MaterialEffectBytes& material)
{
    uint32_t mask = 0;
    // Either low bit will do, but both bytes must have one. Bytes 0x1 and 0x2 give Envmap alone,
    // 0x2 and 0x1 add EnvAlphaBound, and 0x2 with 0 gives neither.
    if ((material.m_mask0 & kMaskLowBits) != 0 && (material.m_mask1 & kMaskLowBits) != 0)
    {
        mask = kComponentBitEnvmap;
        if ((material.m_mask0 & kMaskEnvAlphaBound) != 0)
            mask |= kComponentBitEnvAlphaBound;
    }
    if ((material.m_flags & kMaterialFlagNormalMap) != 0)
        mask |= kComponentBitNormalMap;
    if ((material.m_flags & kMaterialFlagColoured) != 0)
        mask |= kComponentBitLinearMorphColoured;
    if ((material.m_flags & kMaterialFlagDamagable) != 0)
        mask |= kComponentBitLinearMorphDamagable;
    return mask;
}

uint32_t MaterialComponentMask(const ModelMaterial& material)
{
    return MaterialComponentMask(MaterialEffectBytes::From(material));
}

EffectKey SelectEffectKey(const MaterialEffectBytes& material, uint32_t modelKind, uint32_t pass)
{
    uint32_t mask = MaterialComponentMask(material);
    if (pass == kShadowedPass)
        mask |= kComponentBitShadowed;

    const int32_t bin = material.m_renderBin;
    // These bins turn a world model into a vehicle, but a character model keeps its kind and so
    // its boned effect.
    if (bin >= kBinVehicleFirst && bin <= kBinVehicleLast && modelKind != EEffectModelKind_Character)
        modelKind = EEffectModelKind_Vehicle;
    if (bin == kBinShadow)
        return ShadowEffectKey(0);
    if (bin >= kBinNoEffectFirst && bin <= kBinNoEffectLast)
        return {};

    // Vehicles keep their morph components but have no normal maps.
    if (modelKind == EEffectModelKind_Vehicle)
        return CarEffectKey(mask & ~kComponentBitNormalMap);
    // Vehicles have returned by now; the boned and static keys below are made without the morph
    // bits.
    mask &= ~(kComponentBitLinearMorphColoured | kComponentBitLinearMorphDamagable);
    if (modelKind == EEffectModelKind_Character)
        return BonedEffectKey(mask);
    // Tested after the model kinds, so a vehicle or character in this bin still gets its own
    // family's effect.
    if (bin == kBinHyperLow)
        return HyperLowEffectKey(0);
    // Starts again from the flag byte, which drops the Envmap bits: a material with Envmap and
    // NormalMap gives NormalMap alone here, and both in pass 0.
    if (pass == kMainPass && bin == kBinReflective)
        return StaticEffectKey((material.m_flags & kMaterialFlagNormalMap) != 0 ? kComponentBitNormalMap : 0);
    return StaticEffectKey(mask);
}

EffectKey SelectEffectKey(std::span<const ModelMaterial> variants, uint32_t modelKind, uint32_t pass)
{
    if (variants.empty())
        return {};
    return SelectEffectKey(MaterialEffectBytes::From(variants.front()), modelKind, pass);
}
