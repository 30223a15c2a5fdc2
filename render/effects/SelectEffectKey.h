#pragma once

#include "render/effects/EffectKey.h"

#include <cstdint>
#include <span>

struct ModelMaterial;

/// What kind of model a material is drawn on, as the effect choice sees it.
enum EEffectModelKind : uint32_t
{
    EEffectModelKind_World = 0,
    EEffectModelKind_Vehicle = 5,
    EEffectModelKind_Character = 6,
};

/// Bits of the material flag byte that add components.
inline constexpr uint8_t kMaterialFlagNormalMap = 0x2;
inline constexpr uint8_t kMaterialFlagDamagable = 0x4;
inline constexpr uint8_t kMaterialFlagColoured = 0x8;

/// The four bytes of a classified model material the effect choice reads: the two mask bytes,
/// the flag byte (byte 3) and the render bin.
struct MaterialEffectBytes
{
    uint8_t m_mask0 = 0;
    uint8_t m_mask1 = 0;
    uint8_t m_flags = 0;
    int8_t m_renderBin = 0;   ///< read as a signed byte

    static MaterialEffectBytes From(const ModelMaterial& material);
};

/// The components a material asks for by itself: Envmap (with EnvAlphaBound for mask byte 0 bit
/// 2) when both mask bytes have one of their low two bits, NormalMap, LinearMorphColoured and
/// LinearMorphDamagable by its flags.
uint32_t MaterialComponentMask(const MaterialEffectBytes& material);
uint32_t MaterialComponentMask(const ModelMaterial& material);

/// The effect a material is drawn with in a pass (0 to 5) on a model of the given kind; the zero
/// key when it is drawn with no effect. Uses the stored definition masks (EffectDefinitions.h).
EffectKey SelectEffectKey(const MaterialEffectBytes& material, uint32_t modelKind, uint32_t pass);
/// The same for the materials of a variant list: every variant is drawn with the first one's
/// effect. The zero key for an empty list.
EffectKey SelectEffectKey(std::span<const ModelMaterial> variants, uint32_t modelKind, uint32_t pass);
