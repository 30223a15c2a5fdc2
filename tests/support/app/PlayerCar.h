#pragma once

// The vehicle the player's character sits in during a game run, as the run scripts look at it.
#include "core/app/CharacterInterface.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

/// The player's vehicle; null outside play, without a character or on foot.
inline VehicleBody* PlayersCar()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}
