#pragma once

#include <cstdint>

/// A fixed run of particle slots of the particle pool's render resource, registered once.
struct ParticleBucket
{
    ParticleBucket* m_prev = nullptr;
    ParticleBucket* m_next = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_spriteFlag = 1;
    uint32_t m_handle = 0;
};
