#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;
class VehicleDefinition;

// Where a vehicle's seats are: the seat animation set of its model and the seat points, in the
// vehicle's own frame (x across towards the side of seat type 0, y up, z forward).

/// The seat animation set of a model's layout: layouts 0, 2 and 5 → 10, 3 → 11, 7-9 → 6, any
/// other keeps its number; 0 without a definition.
int32_t SeatAnimationSet(const VehicleDefinition* definition);
/// The seat point node (kind 3) of a seat type: 0 and 8 → 10, 1 → 11, 2, 3, 6, 7 → 54, 55, 56, 57;
/// -1 for none.
int32_t GetSeatPointNode(int32_t seatType);
/// The seat type's point in vehicle space; (0, 0, 0, 1) when it has none or the model lacks it.
Vector4 GetSeatPoint(int32_t seatType, const VehicleDefinition* definition);
/// GetSeatPoint with the vehicle's definition; (0, 0, 0, 1) without a vehicle.
Vector4 GetSeatOffset(int32_t seatType, const VehicleBody* vehicle);
/// The dynamics type of a vehicle's definition (320 motorbikes); 0 without one.
int32_t GetVehicleDynamicsType(const VehicleBody* vehicle);
