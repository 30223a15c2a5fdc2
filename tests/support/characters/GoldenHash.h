#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// The golden runs' hash: FNV-1a over the bytes of each float's bits, low byte first.
inline constexpr uint64_t kGoldenHashStart = 1469598103934665603ull;

inline uint64_t HashFloats(uint64_t hash, const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int32_t b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}
