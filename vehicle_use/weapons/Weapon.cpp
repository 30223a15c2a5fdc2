#include "vehicle_use/weapons/Weapon.h"

#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>

namespace
{
/// Heat lost per tick.
constexpr float kHeatLossPerTick = 1.0f;
} // namespace

const WeaponDefinition& WeaponDefinition::None()
{
    static const WeaponDefinition s_none{};
    return s_none;
}

void Weapon::Clear()
{
    m_definition = &WeaponDefinition::None();
    m_ammunition = 0;
    m_roundsInClip = 0;
    m_cooldown = 0;
    m_heat = 0.0f;
}

void Weapon::CopyFrom(const Weapon& other)
{
    m_definition = other.m_definition;
    m_ammunition = other.m_ammunition;
    m_roundsInClip = other.m_roundsInClip;
    m_cooldown = other.m_cooldown;
    m_heat = other.m_heat;
}

void Weapon::Tick()
{
    if (m_cooldown > 0)
        --m_cooldown;
    m_heat = std::max(0.0f, m_heat - kHeatLossPerTick);
}

static const StaticRegistration s_registration{[] { RegisterObjectType(&CreateOnHeap<Weapon>, EObjectType_Weapon); }};
