#pragma once

// Text as the game's UTF-16 files and values hold it.
#include <cstdint>
#include <string_view>
#include <vector>

/// The UTF-16 little-endian bytes of a text.
inline std::vector<uint8_t> Utf16LeBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text)
    {
        bytes.push_back(uint8_t(unit & 0xFF));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}
