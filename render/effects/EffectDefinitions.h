#pragma once

#include "render/effects/EffectKey.h"
#include "render/effects/MaterialComponents.h"

#include <array>
#include <cstdint>
#include <string_view>

/// One way of compiling an effect file: the components every variant has and those a variant
/// may add, and the effect type its keys carry.
struct EffectDefinition
{
    static constexpr uint32_t kMaxComponents = 10;

    std::string_view m_name;
    std::string_view m_file;
    std::array<EMaterialComponent, kMaxComponents> m_required{};
    uint32_t m_requiredCount = 0;
    std::array<EMaterialComponent, kMaxComponents> m_optional{};
    uint32_t m_optionalCount = 0;
    EEffectType m_type = EEffectType_None;
};

/// The effect definitions, in their fixed order (boned, car, static, shadow, hyperlow first).
inline constexpr uint32_t kEffectDefinitionCount = 12;
using EffectDefinitionTable = std::array<EffectDefinition, kEffectDefinitionCount>;

/// Positions of the definitions whose required masks the key functions use.
enum EEffectDefinition : uint32_t
{
    EEffectDefinition_Boned = 0,
    EEffectDefinition_Car = 1,
    EEffectDefinition_Static = 2,
    EEffectDefinition_Shadow = 3,
    EEffectDefinition_HyperLow = 4,
};

/// Fills the table with every definition.
void BuildEffectDefinitions(EffectDefinitionTable& table);
/// The definitions as BuildEffectDefinitions makes them (for tools and tests).
const EffectDefinitionTable& GetEffectDefinitions();
/// The definition of that name, or null.
const EffectDefinition* FindEffectDefinition(std::string_view name);

/// The OR of the required components' bits.
uint32_t RequiredMask(const EffectDefinition& definition);
/// The OR of the optional components' bits.
uint32_t OptionalMask(const EffectDefinition& definition);

/// The required masks of the definitions the draw code keys with. They are 0 until the effect
/// archive is loaded with its definitions built (StoreEffectDefinitionMasks).
struct EffectDefinitionMasks
{
    uint32_t m_boned = 0;
    uint32_t m_car = 0;
    uint32_t m_static = 0;
    uint32_t m_shadow = 0;
    uint32_t m_hyperLow = 0;
};

/// Builds the definitions and stores the required masks of boned, car, static, shadow and
/// hyperlow (done by the effect archive loader).
void StoreEffectDefinitionMasks();
/// Sets the stored masks back to 0 (tests).
void ClearEffectDefinitionMasks();
const EffectDefinitionMasks& GetEffectDefinitionMasks();

// Keys of the uber definitions (type 8) and of the shadow effect (type 9): the stored required
// mask OR the given mask.
EffectKey CarEffectKey(uint32_t mask);
EffectKey BonedEffectKey(uint32_t mask);
EffectKey StaticEffectKey(uint32_t mask);
EffectKey HyperLowEffectKey(uint32_t mask);
EffectKey ShadowEffectKey(uint32_t mask);
