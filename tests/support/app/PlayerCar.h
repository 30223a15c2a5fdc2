#pragma once

// The vehicle the player's character sits in during a game run, as the run scripts look at it.
#include "core/app/seams/CharacterInterface.h"
#include "vehicles/bodies/VehicleBody.h"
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

/// A world point in the car's own frame: x across (+x the wheel's side), y up, z forward, from the
/// car's position.
inline Vector4 InCarFrame(const VehicleBody& car, const Vector4& point)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4 d = point.Subtract(matrix.m_rows[3]);
    return Vector4{d.Dot3(matrix.m_rows[0]), d.Dot3(matrix.m_rows[1]), d.Dot3(matrix.m_rows[2]), 0.0f};
}
