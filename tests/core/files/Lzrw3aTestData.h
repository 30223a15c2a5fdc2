/*
 * Generates repeatable source bytes for the codec tests and turns them into packed blocks held in
 * vectors. MakeData picks a generator by kind, and the same kind, size and seed give the same
 * bytes, so a failing case can be rerun. Both packing helpers allocate the packer's worst-case
 * size first and then shrink the vector to the length the packer reports.
 */
#pragma once

// Source data and a guarded buffer for the LZRW3-A tests.
#include "core/files/Lzrw3aCodec.h"
#include "core/files/Lzrw3aPacker.h"
#include "tests/support/GuardedBuffer.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Lzrw3aTest
{
enum EDataKind
{
    EDataKind_Random,
    EDataKind_Zero,
    EDataKind_Text,
    EDataKind_Repetitive,
};

inline const char* DataKindName(EDataKind kind)
{
    switch (kind)
    {
    case EDataKind_Random: return "Random";
    case EDataKind_Zero: return "Zero";
    case EDataKind_Text: return "Text";
    case EDataKind_Repetitive: return "Repetitive";
    }
    return "Unknown";
}

inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    // Taking the low byte of raw engine draws, without a distribution, keeps the sequence the same
    // under every standard library.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

/// Words and numbers of a configuration-like text, chosen at random.
inline std::vector<uint8_t> TextBytes(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"vehicle", "speed", "=", "3.5", "END", "district", "#", "mission",
                                         "\r\n", "traffic", "light", "0", "-1", "camera", "Radius", "\t",
                                         "pedestrian", "engine", "torque", "gear", ",", "\"North Bridge\""};
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    // The loop can overshoot by one token and its space. The longest token has 14 characters, so
    // at most size + 14 bytes are held and the buffer never regrows.
    bytes.reserve(size + 32);
    while (bytes.size() < size)
    {
        // Every third token a fresh number, so that the text does not compress too far.
        const uint32_t pick = random();
        // A pick of 300123 is divisible by 3 and gives "123"; 23 is not, and 23 % 22 selects
        // "speed".
        const std::string word = pick % 3 == 0 ? std::to_string(pick % 100000) : kWords[pick % std::size(kWords)];
        bytes.insert(bytes.end(), word.begin(), word.end());
        bytes.push_back(' ');
    }
    bytes.resize(size);
    return bytes;
}

/// A short pattern of prime length repeated: long runs of 18-byte copies.
inline std::vector<uint8_t> RepetitiveBytes(size_t size)
{
    static const char kPattern[] = "Pelorand!";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(kPattern[i % (sizeof(kPattern) - 1)]);
    return bytes;
}

// The seed affects just the random and text kinds.
inline std::vector<uint8_t> MakeData(EDataKind kind, size_t size, uint32_t seed = 7)
{
    switch (kind)
    {
    case EDataKind_Random: return RandomBytes(size, seed);
    case EDataKind_Zero: return std::vector<uint8_t>(size, 0);
    case EDataKind_Text: return TextBytes(size, seed);
    case EDataKind_Repetitive: return RepetitiveBytes(size);
    }
    return {};
}

/// Packs with the raw compressor into an exactly sized vector.
inline std::vector<uint8_t> PackCompressed(const std::vector<uint8_t>& source)
{
    auto packer = std::make_unique<LzrwPacker>();
    std::vector<uint8_t> block(LzrwPacker::MaxBlockBytes(uint32_t(source.size())));
    block.resize(packer->PackCompressed(source.data(), uint32_t(source.size()), block.data(), block.size()));
    return block;
}

// Unlike PackCompressed, this lets the packer choose the form, so a caller must read the first
// byte to learn whether the block is compressed or a plain copy.
inline std::vector<uint8_t> Pack(const std::vector<uint8_t>& source)
{
    auto packer = std::make_unique<LzrwPacker>();
    std::vector<uint8_t> block(LzrwPacker::MaxBlockBytes(uint32_t(source.size())));
    block.resize(packer->Pack(source.data(), uint32_t(source.size()), block.data(), block.size()));
    return block;
}
}
