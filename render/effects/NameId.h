#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The 32-bit name hash by which effect parameters, material components and parameter blocks are
// looked up. It is zlib's reflected CRC-32 (polynomial 0xEDB88320) continued from 0xFFFFFFFF,
// that is with the shift register starting at 0 rather than at all ones, and the final
// inversion kept. Stored parameter tables depend on these exact values: "abc" is 0x359A672F,
// "123456789" 0xD202D277 and the empty name 0xFFFFFFFF.

namespace NameIdDetail
{
inline constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t index = 0; index < 256; ++index)
    {
        uint32_t value = index;
        for (int step = 0; step < 8; ++step)
            value = (value & 1u) != 0 ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
        table[index] = value;
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> kTable = BuildTable();

/// One byte into the running value (which is the inverted shift register).
constexpr uint32_t Step(uint32_t running, uint8_t byte)
{
    return (running >> 8) ^ kTable[(~(running ^ byte)) & 0xFFu] ^ 0xFF000000u;
}
} // namespace NameIdDetail

/// The hash of a name's bytes (no terminator).
constexpr uint32_t NameId(std::string_view name)
{
    uint32_t running = 0xFFFFFFFFu;
    for (const char c : name)
        running = NameIdDetail::Step(running, uint8_t(c));
    return running;
}

/// The hash of `length` bytes.
uint32_t NameId(const void* bytes, size_t length);
