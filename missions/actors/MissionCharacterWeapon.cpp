/*
 * Builds the weapon of a mission character from a type number: cleared when the number is
 * negative, otherwise initialised from that type's definition.
 */
#include "missions/actors/MissionCharacterWeapon.h"

#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

Weapon MakeMissionCharacterWeapon(int32_t weaponType)
{
    Weapon weapon;
    if (weaponType < 0)
    {
        weapon.Clear();
        return weapon;
    }
    const auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
    // FixedWeaponDefinition answers when the definitions service is not registered.
    const WeaponDefinition& definition =
        definitions != nullptr ? definitions->GetDefinition(weaponType) : FixedWeaponDefinition(weaponType);
    weapon.Initialise(definition, Weapon::kUnlimitedAmmunition, true, 0);
    return weapon;
}
