#pragma once

#include "core/registry/ServiceTypes.h"

#include <cstdint>

class RenderView;
class SpoolKindOwner;

/// The vehicle system (service 198) as the world frame and the game flow reach it by number: the
/// service table holds this interface. The system itself lives above the world frame.
class VehicleSystemService
{
public:
    virtual ~VehicleSystemService() = default;
    /// Re-initialises the system for a new level.
    virtual void Reset() = 0;
    /// The owner of the Vehicle kind towards the spooler.
    virtual SpoolKindOwner* GetKindOwner() = 0;
    /// The model is kept back from ambient traffic: chosen for a swap, being taken over, or not held.
    virtual bool IsModelReserved(uint32_t modelId) const = 0;
    /// Before physics: each vehicle applies its controls. Answers the steps before this one over 120.
    virtual float Step() = 0;
    /// After physics: each vehicle reads its body back.
    virtual void RefreshAll() = 0;
    virtual void Draw(RenderView& view) = 0;
    /// Removes every vehicle still in the world, each as a release does (listeners first). The
    /// world calls it when play on the level ends, before the services the vehicles use go.
    virtual void RemoveAllVehicles() = 0;
    /// While a level is played (the in-game state's life) the vehicles' neighbours are the game's
    /// own: the mood, the lights. Off: the quiet neighbours.
    virtual void UsePlayNeighbours(bool /*on*/) {}
};

TAMSOL_SERVICE_TYPE(EService_VehicleSystem, VehicleSystemService);
