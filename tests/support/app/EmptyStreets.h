#pragma once

// What a mission does to have the streets to itself: no moving or parked traffic and no people on
// the pavements (density 0), every traffic car and pedestrian removed, and no police spawning.
// Game runs that measure the player's vehicle alone call it when they take the wheel.
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "world/GameWorld.h"

/// The roads alone: no moving or parked traffic, every traffic car removed; the people stay.
inline void EmptyTheRoads()
{
    if (GameWorld* world = GameWorld::Get())
    {
        world->SetPopulationDensity(0, 0.0f);
        world->SetPopulationDensity(1, 0.0f);
    }
    TrafficRemoveAllAgents();
}

inline void EmptyTheStreets()
{
    EmptyTheRoads();
    if (GameWorld* world = GameWorld::Get())
        world->SetPopulationDensity(2, 0.0f);
    if (auto* pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->ReleaseAll();
    // No police come into the world either (those placed by the run still act).
    if (auto* police = dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse)))
        police->SetPoliceEnabled(false);
}
