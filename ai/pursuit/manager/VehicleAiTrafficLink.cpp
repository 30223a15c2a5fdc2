/*
 * Forwards each request straight to the traffic population's free functions, adding only a fixed
 * false as the last argument of an adoption.
 */
#include "ai/pursuit/manager/VehicleAiTrafficLink.h"

#include "ai/population/traffic/TrafficPopulation.h"

void VehicleAiTrafficLink::DetachVehicle(VehicleBody* vehicle)
{
    TrafficDetachVehicle(vehicle);
}

TrafficRouteFollower* VehicleAiTrafficLink::AdoptVehicle(VehicleBody* vehicle, uint32_t seed)
{
    return TrafficAdoptVehicle(vehicle, seed, false);
}

bool VehicleAiTrafficLink::RemoveFarthestAgent()
{
    return TrafficRemoveFarthestAgent();
}
