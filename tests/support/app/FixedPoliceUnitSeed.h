#pragma once

// The police units of the game runs started while one of these lives draw from the given seed.
// Left to the game, a unit seeds itself from the performance counter as it starts, so its pauses
// between bursts and its fate when shot down would hang on the clock.
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "tests/support/app/HeldRunSeed.h"

using FixedPoliceUnitSeed = HeldRunSeed<&PoliceHelicopter::SetSeedSource>;
