#pragma once

#include <cstdint>

/// The fixed record of one weapon type. The no-weapon record (type -1) stands in the hands of
/// everyone who holds nothing.
struct WeaponDefinition
{
    int32_t m_type = -1;
    /// The model drawn in the hand (11 the empty hand).
    int32_t m_modelNumber = 11;
    int32_t m_clipSize = 0;
    int32_t m_animationSet = 0;
    int32_t m_fifthValue = 1;
    float m_range = 0.0f;

    /// The no-weapon record.
    static const WeaponDefinition& None();
};

/// One weapon: its definition, ammunition, rounds in the clip (999 unlimited), cooldown ticks and
/// heat (0-120). Every character holds one; until weapon types are defined it is the empty hand.
class Weapon
{
public:
    Weapon() = default;
    virtual ~Weapon() = default;

    /// Back to the empty hand.
    void Clear();
    /// Takes the other weapon's definition and counts.
    void CopyFrom(const Weapon& other);
    /// One 1/120 s tick: the cooldown runs down and the heat cools.
    void Tick();

    const WeaponDefinition& GetDefinition() const { return *m_definition; }
    int32_t GetType() const { return m_definition->m_type; }
    int32_t GetModelNumber() const { return m_definition->m_modelNumber; }
    float GetRange() const { return m_definition->m_range; }
    bool IsNone() const { return m_definition->m_type < 0; }
    int32_t GetAmmunition() const { return m_ammunition; }
    int32_t GetRoundsInClip() const { return m_roundsInClip; }
    int32_t GetCooldown() const { return m_cooldown; }
    float GetHeat() const { return m_heat; }

private:
    const WeaponDefinition* m_definition = &WeaponDefinition::None();
    int32_t m_ammunition = 0;
    int32_t m_roundsInClip = 0;
    int32_t m_cooldown = 0;
    float m_heat = 0.0f;
};
