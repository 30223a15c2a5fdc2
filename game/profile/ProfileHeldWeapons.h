#pragma once

#include <cstdint>

class PlayerProfile;

/// The weapon types a profile keeps for the player.
inline constexpr int32_t kProfileKeptWeaponTypes = 15;

/// Every weapon of types 0-14 the player's character holds becomes unlocked in the profile with
/// the ammunition it holds. Nothing changes without a player or its weapons.
void KeepHeldWeapons(PlayerProfile& profile);
