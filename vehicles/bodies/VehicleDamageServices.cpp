/*
 * Holds two process-wide pointers through which vehicle damage reaches weapon fire and player
 * rewards. Neither is owned, so whoever sets one must reset it with null before the object goes
 * away.
 */
#include "vehicles/bodies/VehicleDamageServices.h"

#include "core/app/seams/PlayerRewardQuery.h"
#include "core/app/seams/WeaponFire.h"

namespace
{
WeaponFire* s_weapons = nullptr;
const PlayerRewardQuery* s_rewards = nullptr;

WeaponFire& LeastWeaponFire()
{
    // Built on first use and shared by all callers while no weapon fire is set.
    static WeaponFire s_least;
    return s_least;
}
} // namespace

WeaponFire& VehicleDamageServices::GetWeaponFire()
{
    return s_weapons != nullptr ? *s_weapons : LeastWeaponFire();
}

void VehicleDamageServices::SetWeaponFire(WeaponFire* weapons)
{
    s_weapons = weapons;
}

bool VehicleDamageServices::IsRewardUnlocked(int reward)
{
    return s_rewards != nullptr && s_rewards->IsRewardUnlocked(reward);
}

void VehicleDamageServices::SetRewards(const PlayerRewardQuery* rewards)
{
    s_rewards = rewards;
}

const PlayerRewardQuery* VehicleDamageServices::GetRewards()
{
    return s_rewards;
}
