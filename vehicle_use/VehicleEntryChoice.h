#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;

// Which vehicle and seat a character takes when asked to enter one: the nearest offered vehicle
// that is slow enough, not wrecked or tipped, not approached from the front, with its door free to
// swing and the way from the seat to the standing point clear.

/// A vehicle with the seat type to use, or none (null vehicle, seat type -1).
struct VehicleEntryChoice
{
    VehicleBody* m_vehicle = nullptr;
    int32_t m_seatType = -1;
};

/// The offered vehicles' only speed that qualifies for entry is below this.
inline constexpr float kEntryMaxSpeed = 1.0f;

VehicleEntryChoice FindVehicleToEnter(const CharacterInterface* character, bool checkSeats, bool refuseOccupiedWheel,
                                      bool allowRear, bool refuseTipped);
/// Whether the way from the seat out to its standing point is clear and there is room to stand.
bool CheckSeatApproachClear(const CharacterInterface* character, VehicleBody* vehicle, int32_t seatType, bool strict);
/// Whether a character has room to stand at the point: no static item and no steep ground in the
/// way (bodies, the vehicle's among them, do not count).
bool IsStandingPointClear(const Vector4& point, const CharacterInterface* character, const VehicleBody* vehicle);
/// The seat type a character's place beside the vehicle gives: 0 on the +x side, 1 on the -x side,
/// 6 or 7 behind a car with `allowRear`; -1 in the forward wedge, behind a car without `allowRear`,
/// or for a car whose forward axis stands vertical.
int32_t SeatTypeFromPlace(const Vector4& characterPosition, const VehicleBody& vehicle, bool car, bool allowRear);
