/*
 * Hands out one shared state, built on the first call.
 */
#include "vehicle_use/weapons/MountedGunState.h"

MountedGunState& MountedGunState::Get()
{
    static MountedGunState state;
    return state;
}
