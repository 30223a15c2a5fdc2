/*
 * Tests a vehicle's speed against the limit; no vehicle counts as slow enough.
 */
#include "characters/onfoot/OnFootAnimController.h"

#include "vehicles/bodies/VehicleBody.h"

bool OnFootAnimController::VehicleSlowEnough(const VehicleBody* vehicle)
{
    return vehicle == nullptr || vehicle->GetSpeed() <= kVehicleSlowEnoughSpeed;
}
