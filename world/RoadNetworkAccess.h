#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

class RenderView;
class RoadNetwork;
struct LitterPatch;
struct Vector4;

/// What the world frame asks of the level's road network, which the road-network code above the
/// world installs: the network itself, its hooks in the in-game state, letting it go, and the
/// litter's strips along its roads. Until one is installed there is no network.
class RoadNetworkAccess
{
public:
    virtual ~RoadNetworkAccess() = default;
    /// The current network, or null.
    virtual RoadNetwork* Get() { return nullptr; }
    /// Lets go of the current network as the in-game state is left.
    virtual void Free() {}
    virtual void OnEnter() {}
    virtual void OnUpdate() {}
    virtual void OnDraw(RenderView&) {}
    /// Appends to `out` (room for `capacity`) the litter strips along the roads of the grid cell
    /// holding `point`; answers how many were added.
    virtual uint32_t GatherLitterPatches(const Vector4& /*point*/, LitterPatch* /*out*/, uint32_t /*capacity*/)
    {
        return 0;
    }

    /// The installed access (never null: without one, the least one, which has no network).
    static RoadNetworkAccess& Installed();
    /// Installs `access` (null: the least one again).
    static void Install(RoadNetworkAccess* access);
};

/// Service 41 as the in-game state steps it: once per world step it advances the traffic signals.
class RoadQueryService
{
public:
    virtual ~RoadQueryService() = default;
    virtual void Reset() {}
    /// The state of a signal (controller in the high 16 bits, word in the low 16): 0 red,
    /// 1 green, 2 amber; amber for a signal the network does not hold.
    virtual uint32_t GetSignalState(uint32_t /*id*/) const { return 2; }
};

TAMSOL_SERVICE_TYPE(EWorldService_RoadNetworkQuery, RoadQueryService);
