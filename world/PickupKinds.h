#pragma once

#include <cstdint>

/// The kinds of pickup that lie in the world and what they give.
enum EPickupKind : int32_t
{
    EPickupKind_Health = 1,
    EPickupKind_Collectable = 6,
    EPickupKind_FirstWeapon = 7,
    EPickupKind_LastWeapon = 20,
    EPickupKind_Pistol = 11,
    EPickupKind_LateWeapon = 58,
    EPickupKind_HealthAlternate = 92,
    EPickupKind_WideReach = 95,
};

/// The weapon index a weapon pickup gives; -1 for a kind that is no weapon.
int32_t WeaponIndexOfKind(int32_t kind);
/// The pickup kind that gives the weapon index; the pistol's kind for any index no kind gives.
int32_t PickupKindOfWeapon(int32_t weaponIndex);
