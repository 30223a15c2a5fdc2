#pragma once

#include <cstdint>

/// Resets the 124-byte set-up record of an empty garage slot. The vehicle set-up code gives the
/// record's reset values (default part values, no parts, no flags); until it is linked in here
/// the record is left all zero.
void ResetStoredVehicleSetup(uint8_t* setupRecord);
