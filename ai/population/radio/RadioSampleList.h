#pragma once

#include "sound/game/SpeechQueue.h"

#include <cstdint>

/// A radio message being composed: speech sample numbers in the order they are said. It holds no
/// more than the speech queue plays; samples added past that are dropped.
class RadioSampleList
{
public:
    static constexpr int32_t kCapacity = SpeechQueue::kMaxCodes;

    void Add(int32_t sample)
    {
        if (m_count < kCapacity)
            m_samples[m_count++] = sample;
    }
    void Clear() { m_count = 0; }
    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    const int32_t* GetSamples() const { return m_samples; }
    int32_t operator[](int32_t n) const { return m_samples[n]; }

private:
    int32_t m_samples[kCapacity] = {};
    int32_t m_count = 0;
};
