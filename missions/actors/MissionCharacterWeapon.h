#pragma once

// The firearm a mission gives one of its characters: the weapon type's definition with 999 rounds
// and no end to them, or the empty hand for no type.
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

/// The weapon of the type (below 0: none), loaded and unlimited.
Weapon MakeMissionCharacterWeapon(int32_t weaponType);
