/*
 * Copies the weapons of player 0 and their ammunition into the profile, ending early when the
 * world, the player or the weapon store is missing.
 */
#include "game/profile/ProfileHeldWeapons.h"

#include "game/profile/PlayerProfile.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

void KeepHeldWeapons(PlayerProfile& profile)
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    const PlayerWeaponStore* const weapons = player != nullptr ? player->GetWeaponStore() : nullptr;
    if (weapons == nullptr)
        return;
    for (int32_t type = 0; type < kProfileKeptWeaponTypes; ++type)
    {
        // A type the player does not own is skipped, so its earlier entry in the profile stays.
        if (!weapons->Owns(type))
            continue;
        profile.UnlockWeapon(type);
        profile.SetWeaponAmmo(type, weapons->GetAmmunition(type));
    }
}
