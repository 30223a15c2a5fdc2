#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// The colour words of the handling data (the paints and the beacon colours): four 8-bit channels,
/// bits 24-31 first, read as red, green, blue and alpha, each divided by 255. Every path that turns
/// such a word into a tint goes through here, so that one paint looks the same on a car drawn node
/// by node and on one drawn as a single model.
inline Vector4 DecodePackedColour(uint32_t colour)
{
    const auto channel = [colour](int32_t shift) { return float((colour >> shift) & 0xFFu) / 255.0f; };
    return {channel(24), channel(16), channel(8), channel(0)};
}
