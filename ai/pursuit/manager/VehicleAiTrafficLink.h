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

    /// Gives the vehicle an agent, making room while traffic is full: after each refusal the farthest
    /// agent is removed and the adoption tried again, at most `mostRemovals` times and only while an
    /// agent can be removed. `seed` gives each try its seed. The agent, or null.
    template <typename Seed>
    TrafficRouteFollower* AdoptMakingRoom(VehicleBody* vehicle, Seed&& seed, uint32_t mostRemovals = UINT32_MAX)
    {
        TrafficRouteFollower* agent = AdoptVehicle(vehicle, seed());
        for (uint32_t removed = 0; agent == nullptr && removed < mostRemovals && RemoveFarthestAgent(); ++removed)
            agent = AdoptVehicle(vehicle, seed());
        return agent;
    }
};
