#pragma once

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
};
