#pragma once

#include "core/registry/ServiceTypes.h"
#include "vehicle_use/weapons/WeaponDefinition.h"
#include "world/WorldServiceIds.h"

#include <array>
#include <cstdint>

class Weapon;

/// Damage of one weapon type in the five distance bands, and the band set it belongs to.
struct WeaponDamageRow
{
    std::array<float, 5> m_damage{};
    int32_t m_bandSet = 1;
};

/// The 18 weapon types, built in code (there is no weapon data file), their damage rows and the
/// distance bands; it makes the pooled weapons of the player's inventory.
class WeaponDefinitions
{
public:
    static constexpr int32_t kTypeCount = 18;
    static constexpr int32_t kBandCount = 5;
    /// Weapons the pool holds at once.
    static constexpr int kPoolCapacity = 10;

    WeaponDefinitions() = default;
    WeaponDefinitions(const WeaponDefinitions&) = delete;
    WeaponDefinitions& operator=(const WeaponDefinitions&) = delete;
    /// Releases the weapons' pool.
    virtual ~WeaponDefinitions();

    /// Fills the table and reserves the pool of 10 weapons.
    virtual void SetDefaults();
    /// A pooled weapon on the type's definition (ammunition 0, cooldown 0); null when the pool is
    /// full, not reserved, or the type is outside the table.
    virtual Weapon* CreateWeapon(int32_t weaponType);
    /// The ray length of the type; 0 outside the table.
    virtual float GetRange(int32_t weaponType) const;
    /// The damage of the type at the distance; 0 outside the table or from 200 m on.
    virtual float GetDamageFactor(int32_t weaponType, float distance) const;
    virtual float GetSpreadMin(int32_t weaponType) const;
    virtual float GetSpreadMax(int32_t weaponType) const;
    /// 1 one-handed, 2 two-handed; -2 outside the table.
    virtual int32_t GetHands(int32_t weaponType) const;
    /// The type's definition; type 0's outside the table.
    virtual const WeaponDefinition& GetDefinition(int32_t weaponType) const;
    /// The per-step call; nothing to do.
    virtual void Update() {}

    const std::array<float, kBandCount>& GetBandLimits() const { return m_bandLimits; }

private:
    int32_t FindRow(int32_t weaponType) const;

    std::array<WeaponDefinition, kTypeCount> m_definitions{};
    std::array<WeaponDamageRow, kTypeCount> m_damageRows{};
    std::array<float, kBandCount> m_bandLimits{};
    /// A second list of distances that nothing reads; kept with the table.
    std::array<float, kBandCount> m_unreadLimits{};
    bool m_poolReserved = false;
};

/// The fixed definition of a weapon type without any service: type 0's outside the table, the
/// no-weapon definition for type -1.
const WeaponDefinition& FixedWeaponDefinition(int32_t weaponType);

/// How a character holds the weapon type in its hands for its animations: 0 empty-handed (type
/// -1), 1 one-handed, 2 two-handed; 0 for a type outside the table.
int32_t GetHeldWeaponHands(int32_t weaponType);

TAMSOL_SERVICE_TYPE(EWorldService_WeaponDefinitions, WeaponDefinitions);
