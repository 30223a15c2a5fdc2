#pragma once

#include <cstdint>

/// The standard C library's pseudo-random integers (0-32767) as the game's libraries draw them: one
/// linear congruential seed, starting at 1. The debris takes it by reference, so that a test may
/// hand one of its own.
class CLibraryRandom
{
public:
    static constexpr uint32_t kMultiplier = 214013;
    static constexpr uint32_t kIncrement = 2531011;

    explicit CLibraryRandom(uint32_t seed = 1) : m_seed(seed) {}
    int32_t Next()
    {
        m_seed = m_seed * kMultiplier + kIncrement;
        return int32_t((m_seed >> 16) & 0x7FFF);
    }
    void SetSeed(uint32_t seed) { m_seed = seed; }
    uint32_t GetSeed() const { return m_seed; }

    /// The process's one generator.
    static CLibraryRandom& Shared()
    {
        static CLibraryRandom s_random;
        return s_random;
    }

private:
    uint32_t m_seed;
};
