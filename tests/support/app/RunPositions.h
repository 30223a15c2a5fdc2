#pragma once

// Where the camera and the player stand in a game run, as the run scripts look at them.
#include "tests/support/app/GroundDistance.h"
#include "tests/support/app/PauseMapKeys.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

/// The current camera's position; far above the city when there is none.
inline Vector4 RunCameraPosition()
{
    const Camera* const camera = GetCurrentCamera();
    return camera != nullptr ? camera->GetMatrix().m_rows[3] : Vector4{0.0f, 1000.0f, 0.0f, 1.0f};
}

/// The player's distance across the ground from the start point the pause map teleports to; -1
/// without a player.
inline float PlayerFromStart()
{
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    return world != nullptr && world->GetPlayerPosition(player) ? GroundDistance(player, PauseMapKeys::StartPoint())
                                                                : -1.0f;
}
