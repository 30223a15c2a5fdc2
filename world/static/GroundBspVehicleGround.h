#pragma once

#include "vehicles/dynamics/VehicleGroundSource.h"

/// The vehicles' ground over the ground service (GroundBsp, as made): the ground height and, as the
/// second surface, the highest surface of type 17. Without the service there is no ground.
class GroundBspVehicleGround : public VehicleGroundSource
{
public:
    HeightGuard::Heights QueryHeights(const Vector4& position) override;

    /// The one the in-game state installs while the ground service lives.
    static GroundBspVehicleGround& Shared();
};
