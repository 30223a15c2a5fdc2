#pragma once

#include <cstdint>
#include <string_view>

/// The 32-bit key of a clip, bone or locator name: character i of the name is added, modulo 256,
/// to byte (i mod 4) of the key, byte 0 the least significant. The empty name gives 0, which also
/// stands for "no clip". Keys compare as unsigned integers.
using NameKey = uint32_t;

constexpr NameKey ComputeNameKey(std::string_view name)
{
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < name.size() && name[i] != '\0'; ++i)
        bytes[i % 4] = uint8_t(bytes[i % 4] + uint8_t(name[i]));
    return NameKey(bytes[0]) | NameKey(bytes[1]) << 8 | NameKey(bytes[2]) << 16 | NameKey(bytes[3]) << 24;
}

static_assert(ComputeNameKey("abc") == 0x00636261u);
static_assert(ComputeNameKey("abcde") == 0x646362C6u);
