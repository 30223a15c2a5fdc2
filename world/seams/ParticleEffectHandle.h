#pragma once

#include <cstdint>

struct ParticleEffectInstance;

/// A reference to a running particle effect: its instance and the instance's serial when it was
/// started. The null handle names none; a handle is valid while the instance keeps that serial
/// (it rises whenever the instance is released, so old handles lapse).
struct ParticleEffectHandle
{
    ParticleEffectInstance* m_instance = nullptr;
    uint32_t m_serial = 0;

    bool IsNull() const { return m_instance == nullptr; }
    /// Defined with the particle effect library.
    bool IsValid() const;
};
