/*
 * Answers which ammunition the garage can offer the player and hands over clips, working on the
 * weapon store of the world's player 0. A query goes from an item index through the item table to
 * a weapon type, and from there to the store or the weapon's fixed definition. The store is looked
 * up again on each call, and without a world, player or store no item counts as held.
 */
#include "game/garage/GarageAmmunition.h"

#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

#include <strings.h>

namespace
{
PlayerWeaponStore* Weapons()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetWeaponStore() : nullptr;
}

bool IsItem(int32_t item)
{
    return item >= 0 && item < GarageAmmunition::kItemCount;
}
} // namespace

int32_t GarageAmmunition::FindItem(const char* name)
{
    for (int32_t item = 0; name != nullptr && item < kItemCount; ++item)
    {
        if (strcasecmp(name, kItems[item].m_name) == 0)
            return item;
    }
    return -1;
}

bool GarageAmmunition::IsSold(int32_t item, bool nowGarage)
{
    return IsItem(item) && (item >= kFirstNowItem) == nowGarage;
}

bool GarageAmmunition::HasWeapon(int32_t item)
{
    const PlayerWeaponStore* const weapons = Weapons();
    return IsItem(item) && weapons != nullptr && weapons->Owns(kItems[item].m_weaponType);
}

int32_t GarageAmmunition::GetAmmo(int32_t item)
{
    const PlayerWeaponStore* const weapons = Weapons();
    // HasWeapon has already ruled out a bad index and a null store, so both are valid where they
    // are used.
    return HasWeapon(item) ? weapons->GetAmmunition(kItems[item].m_weaponType) : 0;
}

bool GarageAmmunition::HoldsAnySold(bool nowGarage)
{
    for (int32_t item = 0; item < kItemCount; ++item)
    {
        if (IsSold(item, nowGarage) && HasWeapon(item))
            return true;
    }
    return false;
}

bool GarageAmmunition::HasRoomForClip(int32_t item)
{
    if (!HasWeapon(item))
        return false;
    const WeaponDefinition& definition = FixedWeaponDefinition(kItems[item].m_weaponType);
    // The whole clip must fit: with clips of 30 and a maximum of 100, 70 rounds leave room and 71
    // do not. The sum is taken in 64 bits so that a large count cannot wrap.
    return int64_t(GetAmmo(item)) + definition.m_clipSize <= int64_t(definition.m_maxAmmunition);
}

void GarageAmmunition::AddClip(int32_t item)
{
    PlayerWeaponStore* const weapons = Weapons();
    if (!HasWeapon(item) || weapons == nullptr)
        return;
    const int32_t type = kItems[item].m_weaponType;
    weapons->GiveAmmo(type, int32_t(FixedWeaponDefinition(type).m_clipSize));
}
