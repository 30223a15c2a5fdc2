#pragma once

#include "vehicles/dynamics/HeightGuard.h"

#include "core/maths/Vector4.h"

/// Where the vehicle dynamics ask for the ground under a point: the level's ground query, reached
/// through an object the world installs (SetVehicleGroundSource). Without one, the current physics
/// world's ground callback answers the ground height, and there is no second surface.
class VehicleGroundSource
{
public:
    virtual ~VehicleGroundSource() = default;
    virtual HeightGuard::Heights QueryHeights(const Vector4& position) = 0;
};

/// The installed source (null: none); the previous one is answered.
VehicleGroundSource* SetVehicleGroundSource(VehicleGroundSource* source);
VehicleGroundSource* GetVehicleGroundSource();
/// The heights under the point from the installed source, else from the physics world's ground
/// callback, else none (-500).
HeightGuard::Heights QueryVehicleGround(const Vector4& position);
