#pragma once

#include <cstdint>

struct RideBody;
class CharacterInterface;
class RideCharacter;
class VehicleBody;

/// The steps every ride controller takes when its character leaves the vehicle for good: the
/// leaving events told (2 seated, 3 relinked, 5 out), the character relinked to the vehicle and
/// getting out, its look-at let go, its weapon requests and held weapon dropped and its seat
/// forgotten. The exit kind stays unset at -1, and at -2 too where `minusTwoIsUnset`.
void LeaveSeatForGood(RideBody& b, CharacterInterface& character, RideCharacter* rider, VehicleBody* vehicle,
                      bool minusTwoIsUnset);
