#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/maths/Crc32.h"

// The 32-bit name hash by which effect parameters, material components and parameter blocks are
// looked up. It is zlib's reflected CRC-32 (polynomial 0xEDB88320) continued from 0xFFFFFFFF,
// that is with the shift register starting at 0 rather than at all ones, and the final
// inversion kept. Stored parameter tables depend on these exact values: "abc" is 0x359A672F,
// "123456789" 0xD202D277 and the empty name 0xFFFFFFFF.

/// The hash of a name's bytes (no terminator).
constexpr uint32_t NameId(std::string_view name)
{
    return Crc32(name);
}

/// The hash of `length` bytes.
uint32_t NameId(const void* bytes, size_t length);
