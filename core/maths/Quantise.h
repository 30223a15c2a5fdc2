#pragma once

#include <cstdint>

/// A float truncated towards zero into a bit field of [0, maximum]; NaN and negatives give 0.
inline uint32_t TruncateToField(float value, uint32_t maximum)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<uint32_t>(value);
}
