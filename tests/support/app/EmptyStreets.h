#pragma once

// What a mission does to have the streets to itself: no moving or parked traffic and no people on
// the pavements (density 0), and every traffic car and pedestrian removed. Game runs that measure the player's vehicle alone call it when they
// take the wheel.
#include "ai/population/traffic/TrafficPopulation.h"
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
}
