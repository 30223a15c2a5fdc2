#pragma once

// The traffic of the game runs started while one of these lives draws its cars from the given
// seed. Left to the game, the seed is the C runtime's next random number, so what a run meets
// would hang on how many game runs came before it in the test program.
#include "world/InGameState.h"

#include <cstdint>

class FixedTrafficSeed
{
public:
    explicit FixedTrafficSeed(uint32_t seed)
    {
        s_seed = seed;
        InGameState::SetTrafficSeedSource(&Seed);
    }
    ~FixedTrafficSeed() { InGameState::SetTrafficSeedSource(nullptr); }
    FixedTrafficSeed(const FixedTrafficSeed&) = delete;
    FixedTrafficSeed& operator=(const FixedTrafficSeed&) = delete;

private:
    static uint32_t Seed() { return s_seed; }

    static inline uint32_t s_seed = 0;
};
