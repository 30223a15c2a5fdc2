#include "game/codec/StoredVehicleSetup.h"

#include "game/codec/ProfileLayout.h"
#include "vehicles/VehicleSetup.h"

#include <cstring>
#include <new>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<VehicleSetup>, "a garage slot stores the set-up's bytes");
static_assert(sizeof(VehicleSetup) <= GarageLayout::kSetupSize, "the set-up must fit its slot record");

void ResetStoredVehicleSetup(uint8_t* setupRecord)
{
    // Made in zeroed storage, so that the set-up's padding bytes are stored as zeros rather than
    // as whatever the stack held.
    alignas(VehicleSetup) uint8_t bytes[sizeof(VehicleSetup)] = {};
    const VehicleSetup* const setup = new (bytes) VehicleSetup();
    std::memset(setupRecord, 0, GarageLayout::kSetupSize);
    std::memcpy(setupRecord, setup, sizeof(VehicleSetup));
}
