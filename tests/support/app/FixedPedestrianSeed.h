#pragma once

// The pedestrians of the game runs started while one of these lives draw from the given seed.
// Left to the game, the seed comes from the performance counter, so the people a run meets would
// hang on the clock.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "tests/support/app/HeldRunSeed.h"

using FixedPedestrianSeed = HeldRunSeed<&PedestrianManagerService::SetSeedSource>;
