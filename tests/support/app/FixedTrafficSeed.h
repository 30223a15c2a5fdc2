#pragma once

// The traffic of the game runs started while one of these lives draws its cars from the given
// seed. Left to the game, the seed is the C runtime's next random number, so what a run meets
// would hang on how many game runs came before it in the test program: the shared game-run
// support holds one for every run (`ForGameRun`), keeping the seed a test chose around it.
#include "world/InGameState.h"

#include <cstdint>

class FixedTrafficSeed
{
public:
    /// The seed of every game run whose test chose none.
    static constexpr uint32_t kGameRunSeed = 1;

    explicit FixedTrafficSeed(uint32_t seed) : m_previous(s_seed), m_wasHeld(s_held)
    {
        s_seed = seed;
        s_held = true;
        InGameState::SetTrafficSeedSource(&Seed);
    }
    ~FixedTrafficSeed()
    {
        s_seed = m_previous;
        s_held = m_wasHeld;
        InGameState::SetTrafficSeedSource(m_wasHeld ? &Seed : nullptr);
    }
    FixedTrafficSeed(const FixedTrafficSeed&) = delete;
    FixedTrafficSeed& operator=(const FixedTrafficSeed&) = delete;

    /// The seed for a game run: the one a test holds around it, else `kGameRunSeed`.
    static FixedTrafficSeed ForGameRun() { return FixedTrafficSeed(s_held ? s_seed : kGameRunSeed); }

private:
    static uint32_t Seed() { return s_seed; }

    uint32_t m_previous;
    bool m_wasHeld;

    static inline uint32_t s_seed = 0;
    static inline bool s_held = false;
};
