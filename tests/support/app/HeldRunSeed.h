#pragma once

// A seed the game runs started while one of these lives draw from, installed through the seed
// source setter a part of the game offers (`Install`, which takes null back as "the game's own").
// The shared game-run support holds one for every run (`ForGameRun`), keeping the seed a test
// chose around it, so what a run meets hangs neither on the clock nor on the runs before it.
#include <cstdint>

template <void (*Install)(uint32_t (*)())>
class HeldRunSeed
{
public:
    /// The seed of every game run whose test chose none.
    static constexpr uint32_t kGameRunSeed = 1;

    explicit HeldRunSeed(uint32_t seed) : m_previous(s_seed), m_wasHeld(s_held)
    {
        s_seed = seed;
        s_held = true;
        Install(&Seed);
    }
    ~HeldRunSeed()
    {
        s_seed = m_previous;
        s_held = m_wasHeld;
        Install(m_wasHeld ? &Seed : nullptr);
    }
    HeldRunSeed(const HeldRunSeed&) = delete;
    HeldRunSeed& operator=(const HeldRunSeed&) = delete;

    /// The seed for a game run: the one a test holds around it, else `kGameRunSeed`.
    static HeldRunSeed ForGameRun() { return HeldRunSeed(s_held ? s_seed : kGameRunSeed); }

private:
    static uint32_t Seed() { return s_seed; }

    uint32_t m_previous;
    bool m_wasHeld;

    static inline uint32_t s_seed = 0;
    static inline bool s_held = false;
};
