#pragma once

#include <bit>
#include <cstdint>

// The shared quick generator: one linear congruential seed for the whole process, advanced by
// every draw on the main thread. It starts at 0; tests and replays set it to make runs repeat.

namespace QuickRandomDetail
{
inline constexpr uint32_t kMultiplier = 1664525;
inline constexpr uint32_t kIncrement = 1013904223;
inline constexpr uint32_t kMantissaMask = 0x007FFFFF;
inline constexpr uint32_t kOneBits = 0x3F800000;   ///< the bits of 1.0f

inline uint32_t g_seed = 0;
} // namespace QuickRandomDetail

/// One step of the generator from `seed`.
inline uint32_t StepQuickRandom(uint32_t seed)
{
    return seed * QuickRandomDetail::kMultiplier + QuickRandomDetail::kIncrement;
}

/// A seed's low 23 bits as the mantissa of a float in [1, 2), minus 1: a value in [0, 1).
inline float QuickRandomFloatOf(uint32_t seed)
{
    using namespace QuickRandomDetail;
    return std::bit_cast<float>((seed & kMantissaMask) | kOneBits) - 1.0f;
}

/// The next value in [0, 1) of the shared seed.
inline float NextRandomFloat()
{
    QuickRandomDetail::g_seed = StepQuickRandom(QuickRandomDetail::g_seed);
    return QuickRandomFloatOf(QuickRandomDetail::g_seed);
}

inline uint32_t GetQuickRandomSeed()
{
    return QuickRandomDetail::g_seed;
}

inline void SetQuickRandomSeed(uint32_t seed)
{
    QuickRandomDetail::g_seed = seed;
}
