#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// The garage's stored vehicles as a code fills them, through the installed garage.
class GarageData
{
public:
    /// The vehicle model ids a code may store.
    static constexpr uint16_t kModelCount = 200;
    /// The spool kind of vehicles.
    static constexpr int kVehicleKind = 0;

    /// Stores every vehicle model of the vehicle package, in model order.
    static void StoreAllVehicles();
    /// Where the player stands when a level starts at the garage of that index. Until the garages
    /// are placed in the city this answers the level's start position for every garage; false
    /// without a level list.
    static bool GetGaragePosition(int32_t garage, Vector4& out);
};
