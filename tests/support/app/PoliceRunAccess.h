#pragma once

// What the police game runs read of the running game: the police, the player's character and
// distances in the ground plane.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/registry/ServiceTable.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"

#include <cmath>

inline PoliceResponseService* RunningPolice()
{
    return dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

inline CharacterInterface* RunningPlayer()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayerCharacter() : nullptr;
}

inline float GroundDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}
