/*
 * Converts between two seat numberings by lookup, and picks a weapon hand from a position, with no
 * state of its own. Types 4 and 5 have no position. The failure value differs by direction: 0 for
 * an unknown type, -1 for an unknown position.
 */
#include "characters/CharacterSeats.h"

int32_t GetSeatPosition(int32_t seatType)
{
    switch (seatType)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    case 6:
        return 5;
    case 7:
        return 6;
    default:
        return 0;
    }
}

int32_t GetSeatTypeOfPosition(int32_t position)
{
    switch (position)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 6;
    case 6:
        return 7;
    default:
        return -1;
    }
}

NameKey GetWeaponLocatorKey(int32_t position)
{
    if (position == 1)
        return ComputeNameKey("LOC_left_hand_one");
    if (position == 0 || (position >= 2 && position <= 6))
        return ComputeNameKey("LOC_right_hand_one");
    return 0;
}
