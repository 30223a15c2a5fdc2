#pragma once

#include <cstdint>

/// The class of a vehicle model: its class byte, held in a word by the vehicle definitions.
using VehicleClass = int32_t;

/// The classes driven by the two-wheel dynamics.
inline constexpr VehicleClass kMotorbikeClasses[] = {3, 9, 10};

/// True for the motorbike classes, false for every other value.
inline bool IsMotorbikeClass(VehicleClass vehicleClass)
{
    for (VehicleClass motorbike : kMotorbikeClasses)
    {
        if (vehicleClass == motorbike)
            return true;
    }
    return false;
}
