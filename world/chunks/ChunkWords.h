#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// The little-endian word at `offset` of checked chunk data; 0 when it does not lie inside.
inline uint32_t ChunkWord(const DataBounds& data, uint64_t offset)
{
    uint32_t value = 0;
    data.ReadU32(offset, value);
    return value;
}
