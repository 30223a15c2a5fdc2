/*
 * Translates between pickup kinds and weapon indices through one shared table, with a single kind
 * outside the table's run handled apart.
 */
#include "world/PickupKinds.h"

#include <iterator>

namespace
{
/// The weapon index of kinds 7 to 20, then of kind 58.
constexpr int32_t kWeaponIndexOfKind[] = {3, 1, 6, 2, 0, 5, 4, 7, 8, 14, 10, 9, 13, 11};
constexpr int32_t kLateWeaponIndex = 12;
} // namespace

int32_t WeaponIndexOfKind(int32_t kind)
{
    if (kind >= EPickupKind_FirstWeapon && kind <= EPickupKind_LastWeapon)
        return kWeaponIndexOfKind[kind - EPickupKind_FirstWeapon];
    return kind == EPickupKind_LateWeapon ? kLateWeaponIndex : -1;
}

int32_t PickupKindOfWeapon(int32_t weaponIndex)
{
    // The kind is the table position plus 7: weapon index 6 sits at position 2, so it gives kind
    // 9.
    for (int32_t i = 0; i < int32_t(std::size(kWeaponIndexOfKind)); ++i)
        if (kWeaponIndexOfKind[i] == weaponIndex)
            return EPickupKind_FirstWeapon + i;
    return weaponIndex == kLateWeaponIndex ? int32_t(EPickupKind_LateWeapon) : int32_t(EPickupKind_Pistol);
}
