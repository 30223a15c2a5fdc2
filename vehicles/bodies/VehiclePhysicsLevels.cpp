/*
 * Copies a level's table row; the player setting wins even over an out-of-range level, which
 * otherwise fails.
 */
#include "vehicles/bodies/VehiclePhysicsLevels.h"

bool FindVehiclePhysicsLevel(int32_t level, bool playerSettings, VehiclePhysicsLevelSettings& out)
{
    const int32_t row = playerSettings ? kVehiclePhysicsLevelPlayer : level;
    if (row < 0 || row >= kVehiclePhysicsLevelCount)
        return false;
    out = kVehiclePhysicsLevels[row];
    return true;
}
