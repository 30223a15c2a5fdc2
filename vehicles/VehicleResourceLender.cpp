/*
 * Holds one global, unowned pointer to the current lender; setting it replaces the previous one.
 */
#include "vehicles/VehicleResourceLender.h"

namespace
{
VehicleResourceLender* s_lender = nullptr;
} // namespace

VehicleResourceLender* GetVehicleResourceLender()
{
    return s_lender;
}

void SetVehicleResourceLender(VehicleResourceLender* lender)
{
    s_lender = lender;
}
