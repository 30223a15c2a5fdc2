#pragma once

#include <bit>
#include <cstdint>

/// How a handling value is stored.
enum EHandlingValueType : uint8_t
{
    EHandlingValueType_Float = 0,
    EHandlingValueType_Word = 1, ///< a 32-bit word (packed colours, option and bit words)
    EHandlingValueType_Byte = 2, ///< a switch: only the low byte counts
};

/// A vehicle model's 293 handling values, each a 32-bit word: most are floats, some words or
/// byte switches (HandlingValueType).
struct HandlingBlock
{
    static constexpr int32_t kCount = 293;

    uint32_t m_words[kCount];

    float GetFloat(int32_t i) const { return std::bit_cast<float>(m_words[i]); }
    void SetFloat(int32_t i, float value) { m_words[i] = std::bit_cast<uint32_t>(value); }
    uint32_t GetWord(int32_t i) const { return m_words[i]; }
    void SetWord(int32_t i, uint32_t value) { m_words[i] = value; }
    /// A byte switch: its low byte.
    bool GetSwitch(int32_t i) const { return (m_words[i] & 0xFFu) != 0; }
};

/// The storage type of handling value i (0-292).
EHandlingValueType HandlingValueType(int32_t index);
