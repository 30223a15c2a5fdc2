#pragma once

#include <bit>
#include <cstdint>

struct VehicleDamageRecord;

/// A message to a vehicle body: a kind word and the kind's payload words (word 1 is the first after
/// the kind). Answers are written back into the words, which the sender presets (normally to 0).
struct VehicleMessage
{
    /// The largest payload: a door key, a delay, a duration and two 4x4 matrices.
    static constexpr int32_t kMaxWords = 35;

    int32_t m_kind = 0;
    uint32_t m_words[kMaxWords] = {};
    /// Kind 50 answers into this record, which does not fit the words; nothing without one.
    VehicleDamageRecord* m_damageRecord = nullptr;

    /// Word n (1-based); 0 outside the payload.
    uint32_t GetWord(int32_t n) const { return n >= 1 && n <= kMaxWords ? m_words[n - 1] : 0u; }
    void SetWord(int32_t n, uint32_t value)
    {
        if (n >= 1 && n <= kMaxWords)
            m_words[n - 1] = value;
    }
    float GetFloat(int32_t n) const { return std::bit_cast<float>(GetWord(n)); }
    void SetFloat(int32_t n, float value) { SetWord(n, std::bit_cast<uint32_t>(value)); }
};
