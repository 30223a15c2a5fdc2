/*
 * Reads the player and the ridden vehicle from the running world, and a model's radio flag from
 * the vehicle sound service. Nothing is cached: each call asks the world or the service table
 * again, and a missing world, player or service gives a null or zero answer.
 */
#include "ai/population/radio/PoliceRadioWorld.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/maths/VehicleClassFunctions.h"
#include "core/registry/ServiceTable.h"
#include "sound/vehicle/VehicleSoundParams.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"

CharacterInterface* PoliceRadioWorld::GetPlayerEntity() const
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayerCharacter() : nullptr;
}

PoliceRadioWorld::Ride PoliceRadioWorld::DescribePlayerRide() const
{
    const CharacterInterface* const player = GetPlayerEntity();
    if (player == nullptr)
        return {};
    const VehicleBody* const vehicle = player->GetCurrentVehicle();
    if (vehicle == nullptr)
        return {ERide_OnFoot, 0};
    const VehicleDefinition* const definition = vehicle->GetDefinition();
    if (definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass()))
        return {ERide_Motorbike, definition->GetModelId()};
    // A vehicle without a definition still counts as a vehicle, with model id 0.
    return {ERide_Vehicle, definition != nullptr ? definition->GetModelId() : 0};
}

uint32_t PoliceRadioWorld::GetRadioFlag(uint32_t modelId) const
{
    const VehicleSoundParams* const params = GetService<VehicleSoundParams>(EService_VehicleSoundParams);
    return params != nullptr ? params->Find(modelId).GetRadioFlag() : 0;
}
