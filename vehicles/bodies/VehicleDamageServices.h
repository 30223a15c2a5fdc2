#pragma once

class PlayerRewardQuery;
class WeaponFire;

/// What a vehicle's damage reaches outside the vehicles: the weapons' fire (a vehicle's own
/// explosion) and the player's rewards (the damage rewards of the player's vehicle). The world
/// puts its weapon fire in place while a level runs and the game its player profile; without them
/// an explosion hits nothing and no reward is unlocked.
class VehicleDamageServices
{
public:
    /// The weapon fire in place (never null).
    static WeaponFire& GetWeaponFire();
    /// Null: the least one again.
    static void SetWeaponFire(WeaponFire* weapons);
    /// Whether the player's profile has the reward unlocked (false without a profile).
    static bool IsRewardUnlocked(int reward);
    /// Null: none again.
    static void SetRewards(const PlayerRewardQuery* rewards);
    static const PlayerRewardQuery* GetRewards();
};
