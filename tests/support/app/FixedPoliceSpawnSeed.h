#pragma once

// The police of the game runs started while one of these lives draw their spawning (road blocks,
// which offender a patrol comes for, officers' stances, their weapons) from the given seed. Left to
// the game, the seed comes from the performance counter, so what a run meets would hang on the clock.
#include "ai/pursuit/police/PoliceDispatchCycle.h"
#include "tests/support/app/HeldRunSeed.h"

using FixedPoliceSpawnSeed = HeldRunSeed<&PoliceDispatchCycle::SetSpawnSeedSource>;
