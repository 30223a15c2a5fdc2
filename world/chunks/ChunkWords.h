#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>
#include <cstring>

/// The little-endian word at `offset` of checked chunk data; 0 when it does not lie inside.
inline uint32_t ChunkWord(const DataBounds& data, uint64_t offset)
{
    uint32_t value = 0;
    data.ReadU32(offset, value);
    return value;
}

/// The little-endian float at `offset` of checked chunk data; 0 when it does not lie inside.
inline float ChunkFloat(const DataBounds& data, uint64_t offset)
{
    const uint32_t bits = ChunkWord(data, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
