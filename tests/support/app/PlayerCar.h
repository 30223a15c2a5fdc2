#pragma once

// The vehicle the player's character sits in during a game run, as the run scripts look at it.
#include "core/app/CharacterInterface.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

/// The player's character; null outside play.
inline CharacterInterface* PlayersCharacter()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

/// The player's vehicle; null outside play, without a character or on foot.
inline VehicleBody* PlayersCar()
{
    CharacterInterface* const driver = PlayersCharacter();
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}
