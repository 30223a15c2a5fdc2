#pragma once

#include <cstdint>

/// A lagged additive generator of 32-bit values (17 words, lag 5) owned by one object, so that
/// each AI or traffic object draws its own reproducible sequence. Owners seed it themselves.
class RandomGenerator
{
public:
    static constexpr uint32_t kDefaultSeed = 123435;   ///< the seed owners usually give
    static constexpr int kWordCount = 17;

    /// All words zero until Seed is called.
    RandomGenerator() = default;
    explicit RandomGenerator(uint32_t seed) { Seed(seed); }

    /// Fills the words from a linear sequence started at the seed (made odd), then draws and
    /// discards a few values so that nearby seeds part ways.
    void Seed(uint32_t seed)
    {
        m_index = 0;
        uint32_t value = seed | 1u;
        for (uint32_t& word : m_words)
        {
            word = value;
            value = value * kSeedMultiplier + kSeedIncrement;
        }
        for (int i = 0; i < kDiscardedAfterSeed; ++i)
            Next();
    }

    uint32_t Next()
    {
        m_index = m_index == 0 ? kWordCount - 1 : m_index - 1;
        m_words[m_index] += m_words[(m_index + kLag) % kWordCount];
        return m_words[m_index];
    }

    /// The next value as a fraction in [0, 1). The few values that would round up to 1 in
    /// single precision answer the largest float below 1 instead.
    float NextUnitFloat()
    {
        const float fraction = static_cast<float>(Next()) * 0x1p-32f;
        return fraction < 1.0f ? fraction : kLargestBelowOne;
    }

private:
    static constexpr uint32_t kSeedMultiplier = 123123;
    static constexpr uint32_t kSeedIncrement = 2354254;
    static constexpr int kLag = 5;
    static constexpr int kDiscardedAfterSeed = 20;
    static constexpr float kLargestBelowOne = 0x1.fffffep-1f;

    int m_index = 0;                        ///< 0-16, the word answered last
    uint32_t m_words[kWordCount] = {};
};
