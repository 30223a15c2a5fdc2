#pragma once

#include <cstdint>
#include <cstring>

/// A slot that binds one chunk's data for a consumer, with 80 words of the consumer's own state
/// about it and a count; binding (data or null) clears the state.
struct ChunkDataSlot
{
    static constexpr uint32_t kStateWords = 80;

    const uint8_t* m_data = nullptr;
    uint32_t m_state[kStateWords] = {};
    uint32_t m_count = 0;

    void Bind(const uint8_t* data)
    {
        m_data = data;
        std::memset(m_state, 0, sizeof(m_state));
        m_count = 0;
    }
    bool IsBound() const { return m_data != nullptr; }
};
