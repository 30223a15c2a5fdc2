#pragma once

#include <cstdint>

/// The 32-bit word a four-character tag reads as from a little-endian file: the first character
/// is the low byte. Tags and magics are compared as these words, never as text:
/// `fourCC("CHNK")` is 0x4B4E4843.
constexpr uint32_t fourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16) |
           (uint32_t(uint8_t(text[3])) << 24);
}

/// The tag's four characters in file order (no terminator is written).
constexpr void FourCCCharacters(uint32_t tag, char (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = char(uint8_t(tag >> (8 * i)));
}

static_assert(fourCC("CHNK") == 0x4B4E4843u);
