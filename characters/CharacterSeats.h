#pragma once

#include "characters/animation/NameKey.h"

#include <cstdint>

/// The seat position (1-6) of a seat type: 0 → 1, 1 → 2, 2 → 3, 3 → 4, 6 → 5, 7 → 6, else 0.
int32_t GetSeatPosition(int32_t seatType);
/// The seat type of a seat position, -1 for none.
int32_t GetSeatTypeOfPosition(int32_t position);
/// The locator of the hand that holds the weapon at a seat position: the left hand at the wheel,
/// the right hand elsewhere and on foot (0), the empty key for any other position.
NameKey GetWeaponLocatorKey(int32_t position);
