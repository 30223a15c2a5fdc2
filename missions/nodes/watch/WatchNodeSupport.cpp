/*
 * Turns actors and services into the objects the watch nodes compare. Each lookup runs afresh and
 * stores nothing, and a missing link in the chain comes back as null, so callers must test the
 * result before using it.
 */
#include "missions/nodes/watch/WatchNodeSupport.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/MissionEntity.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/EntityInstance.h"
#include "world/seams/SimulationSeams.h"

VehicleBody* VehicleBodyOf(EntityInstance* actor)
{
    // The type id guards the downcast; an actor of another type gives null instead of being read
    // as a VehicleInstance.
    return actor != nullptr && actor->GetTypeId() == EEntityTypeId_Vehicle
               ? static_cast<VehicleInstance*>(actor)->GetVehicle()
               : nullptr;
}

PhysicsBody* MainBodyOf(const VehicleBody* vehicle)
{
    if (vehicle == nullptr)
        return nullptr;
    const VehicleDynamics* const dynamics = vehicle->GetDynamics();
    PhysicsBody* const moved = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
    // The vehicle's own body is the fallback both when it has no dynamics and when its dynamics
    // have no body.
    return moved != nullptr ? moved : vehicle->GetPhysicsBody();
}

VolumeInterface* VolumeOf(EntityInstance* actor)
{
    return actor != nullptr ? static_cast<VolumeInterface*>(actor->QueryInterface(EInterfaceKind_Volume)) : nullptr;
}

VehicleBody* PlayerCurrentVehicle()
{
    const CharacterInterface* const player = FindPlayerCharacter();
    return player != nullptr ? player->GetCurrentVehicle() : nullptr;
}

PoliceResponse* FindPoliceResponse()
{
    return GetService<PoliceResponse>(EWorldService_PoliceResponse);
}
