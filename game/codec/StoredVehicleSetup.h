#pragma once

#include <cstdint>

/// Resets the 124-byte set-up record of a garage slot to a vehicle set-up's reset values (kind 4,
/// default tuning, no parts, no flags): the set-up's bytes, the rest of the record zero.
void ResetStoredVehicleSetup(uint8_t* setupRecord);
