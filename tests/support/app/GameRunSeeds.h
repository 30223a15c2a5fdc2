#pragma once

// Every seed a game run draws from, held for the run: the traffic's, the pedestrians', the police
// units' and the police spawning's. A seed a test holds around the run is kept; the others are the
// game runs' own, so what a run meets hangs neither on the clock nor on the runs before it.
#include "tests/support/app/FixedPedestrianSeed.h"
#include "tests/support/app/FixedPoliceSpawnSeed.h"
#include "tests/support/app/FixedPoliceUnitSeed.h"
#include "tests/support/app/FixedTrafficSeed.h"

struct GameRunSeeds
{
    FixedTrafficSeed m_traffic = FixedTrafficSeed::ForGameRun();
    FixedPedestrianSeed m_pedestrians = FixedPedestrianSeed::ForGameRun();
    FixedPoliceUnitSeed m_policeUnit = FixedPoliceUnitSeed::ForGameRun();
    FixedPoliceSpawnSeed m_policeSpawn = FixedPoliceSpawnSeed::ForGameRun();
};
