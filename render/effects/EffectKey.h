#pragma once

#include <cstdint>

/// Which effect file an effect was compiled from: the high word of its key.
enum EEffectType : uint32_t
{
    EEffectType_None = 0,
    EEffectType_Sprite = 1,
    EEffectType_Particle = 2,
    EEffectType_LineParticle = 3,
    EEffectType_OverheadMap = 4,
    EEffectType_PostProcessSingleTransform = 5,
    EEffectType_PostProcessColourThres = 6,
    EEffectType_PostProcess4xTransform = 7,
    EEffectType_Uber = 8,      ///< the boned, car, static and hyperlow definitions share it
    EEffectType_Shadow = 9,
};

/// Names one compiled effect: the material components it was compiled with (a mask of
/// MaterialComponent bits, 0 for effects without components) and its effect type. As one 64-bit
/// word the mask is the low word and the type the high word, which is also how the resource
/// registry keys the effect. The zero key names no effect ("draw nothing with an effect").
struct EffectKey
{
    uint32_t m_mask = 0;   ///< low word
    uint32_t m_type = 0;   ///< high word, an EEffectType

    constexpr EffectKey() = default;
    constexpr EffectKey(uint32_t mask, uint32_t type) : m_mask(mask), m_type(type) {}

    constexpr uint64_t Value() const { return (uint64_t(m_type) << 32) | m_mask; }
    static constexpr EffectKey FromValue(uint64_t value) { return {uint32_t(value), uint32_t(value >> 32)}; }
    constexpr bool IsNull() const { return m_mask == 0 && m_type == 0; }

    friend constexpr bool operator==(EffectKey, EffectKey) = default;
};

/// The key of an effect type without components.
constexpr EffectKey PlainEffectKey(EEffectType type)
{
    return {0, type};
}
