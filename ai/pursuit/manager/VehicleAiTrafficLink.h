#pragma once

#include <cstdint>

class TrafficRouteFollower;
class VehicleBody;

/// What the vehicle AI manager asks of the traffic: let a vehicle go from its lists, give a vehicle
/// an agent on its nearest lane, and make room by removing the farthest agent.
class VehicleAiTrafficLink
{
public:
    virtual ~VehicleAiTrafficLink() = default;
    virtual void DetachVehicle(VehicleBody* vehicle);
    /// The new agent, or null when none could be made.
    virtual TrafficRouteFollower* AdoptVehicle(VehicleBody* vehicle, uint32_t seed);
    /// False when no agent could be removed.
    virtual bool RemoveFarthestAgent();
};
