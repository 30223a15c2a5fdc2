/*
 * Clears a garage slot's set-up record by zeroing it.
 */
#include "game/profile/VehicleSetupSeam.h"

#include "game/codec/ProfileBlocks.h"

void ResetStoredVehicleSetup(uint8_t* setupRecord)
{
    ZeroVehicleSetupRecord(setupRecord);
}
