#pragma once

#include <cstdint>

// Little-endian words of the effect payload, read and written byte by byte so that neither the
// host's byte order nor the alignment of the payload in its buffer matters.

namespace EffectPayloadBytes
{
inline uint16_t LoadLe16(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

inline uint32_t LoadLe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

inline void StoreLe16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

inline void StoreLe32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}
}
