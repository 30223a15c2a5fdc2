#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The reflected CRC-32 (polynomial 0xEDB88320) with its shift register starting at 0 and the final
// inversion kept: zlib's CRC-32 continued from 0xFFFFFFFF. "abc" gives 0x359A672F, "123456789"
// 0xD202D277 and no bytes 0xFFFFFFFF. Effect parameter names and the keys of placed particle
// effects are hashed with it.

namespace Crc32Detail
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
} // namespace Crc32Detail

/// The CRC-32 of a text's bytes (no terminator).
constexpr uint32_t Crc32(std::string_view text)
{
    uint32_t running = 0xFFFFFFFFu;
    for (const char c : text)
        running = Crc32Detail::Step(running, uint8_t(c));
    return running;
}

/// The CRC-32 of `length` bytes.
inline uint32_t Crc32(const void* bytes, size_t length)
{
    const auto* const data = static_cast<const uint8_t*>(bytes);
    uint32_t running = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        running = Crc32Detail::Step(running, data[i]);
    return running;
}
