#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;
class VehicleDefinition;

// Which door belongs to a seat, whether it is open or may swing open, and where a character
// stands to use a seat, in the vehicle's own frame (x across towards the side of seat type 0, y
// up, z forward) or in the world. Stateless: the tables are constants.

/// The door part node (kind 1) of a seat type: 0 → 31, 1 → 32, 2 and 6 → 54, 3 and 7 → 55, 4 → 56,
/// 5 → 57; 0 for none.
int32_t GetSeatDoorNode(int32_t seatType);
/// The offset tables' row of a seat animation set: sets outside 0-13 (any model's first node id)
/// take row 0, which holds zero offsets.
int32_t SeatLayoutRow(int32_t seatAnimationSet);
/// The motorbike offsets' index of a seat animation set: 6 → 1, 13 → 2, 12 → 3, any other → 0.
int32_t MotorbikeOffsetIndex(int32_t seatAnimationSet);
/// The seat layout offset added to the seat point (set 4's rear seats take the rear offset alone);
/// door selector 1 picks the closed-door table. (0, 0, 0, 1) without a definition.
Vector4 SeatLayoutOffset(int32_t seatType, const VehicleDefinition* definition, int32_t doorSelector);
/// GetSeatPoint transformed by the frame; a negative seat type or no definition gives the frame's
/// position row.
Vector4 GetSeatPointInFrame(const Matrix44& frame, int32_t seatType, const VehicleDefinition* definition);
/// The position of reference node 60 (side 0) or 61 (side 1) in vehicle space; (0, 0, 0, 1) for
/// another side, a missing node or no vehicle.
Vector4 GetSideReferencePoint(int32_t side, const VehicleBody* vehicle);
/// Whether the model has the seat type's seat point node; for -1 whether it has node 51 in
/// instance 0 or 1.
bool HasSeatNode(int32_t seatType, const VehicleBody* vehicle);
/// The vehicle's heading, 0 without one.
float GetVehicleHeading(const VehicleBody* vehicle);
/// The four entry values of a seat type in a model, by the model's name: (1, 1, 1, 1) for unlisted
/// models, seat types past a model's entries and negative seat types; (0, 0, 1, 1) without a
/// vehicle or definition.
const float* GetModelEntryValues(int32_t seatType, const VehicleBody* vehicle);
/// The same by model name (the empty name and "unknown" read the empty name's row).
const float* GetModelEntryValuesOfName(int32_t seatType, const char* name);
/// Mission entities ask this of any vehicle: 0.
float GetVehicleEntryExtra(const VehicleBody* vehicle);

/// Whether the seat's door is open: its part gone or past state 3, its angle beyond the limit, or
/// the model without that door. Writes the door node and the angle.
bool IsSeatDoorOpen(int32_t seatType, VehicleBody* vehicle, int32_t& outDoorNode, float& outAngle, float angleLimit);
/// Whether the seat's door may swing open for entry: only seat types 0 and 1, with room for the
/// swing; `requireNode` refuses a model without the door.
bool CanOpenSeatDoor(int32_t seatType, bool requireNode, VehicleBody* vehicle);

/// Where a character stands to use the seat, in vehicle space (the vehicle's own matrix when
/// `matrix` is null).
Vector4 SeatApproachPoint(int32_t seatType, const VehicleBody* vehicle, const Matrix44* matrix, int32_t doorSelector);
/// The approach point in the world, by the same matrix; (0, 0, 0, 1) without a vehicle.
Vector4 SeatApproachPointInWorld(int32_t seatType, const VehicleBody* vehicle, const Matrix44* matrix,
                                 int32_t doorSelector);
/// SeatApproachPointInWorld with the vehicle's own matrix.
Vector4 SeatWorldPoint(int32_t seatType, int32_t doorSelector, const VehicleBody* vehicle);
