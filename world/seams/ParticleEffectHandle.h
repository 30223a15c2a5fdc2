#pragma once

#include <cstdint>

/// A reference to a running particle effect; the null handle names none.
struct ParticleEffectHandle
{
    void* m_effect = nullptr;
    uint32_t m_serial = 0;

    bool IsNull() const { return m_effect == nullptr; }
};
