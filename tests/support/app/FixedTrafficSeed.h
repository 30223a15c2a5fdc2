#pragma once

// The traffic of the game runs started while one of these lives draws its cars from the given
// seed. Left to the game, the seed is the C runtime's next random number, so what a run meets
// would hang on how many game runs came before it in the test program.
#include "tests/support/app/HeldRunSeed.h"
#include "world/frame/InGameState.h"

using FixedTrafficSeed = HeldRunSeed<&InGameState::SetTrafficSeedSource>;
