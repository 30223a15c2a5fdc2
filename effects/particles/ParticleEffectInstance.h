#pragma once

#include "core/maths/Matrix44.h"
#include "effects/particles/ParticleEffectEmitter.h"
#include "effects/particles/ParticleList.h"

#include <cstdint>

class ParticleEffectDefinition;

/// One running data-driven effect, from the particle pool: its matrix (the fourth row its
/// position), its emitters and its age in 60 Hz frames. The serial rises whenever the instance is
/// released, so that handles to its former effect are no longer valid.
struct ParticleEffectInstance
{
    ParticleEffectInstance* m_prev = nullptr;
    ParticleEffectInstance* m_next = nullptr;
    Matrix44 m_matrix = Matrix44::Identity();
    bool m_alive = false;
    int32_t m_age = 0;
    const ParticleEffectDefinition* m_definition = nullptr;
    ParticleList<ParticleEffectEmitter> m_emitters;
    uint32_t m_serial = 0;

    bool IsAlive() const { return m_alive; }
    uint32_t GetDefinitionId() const;
    const Vector4& GetPosition() const { return m_matrix.m_rows[3]; }
    /// The largest current emission rate of its emitters.
    float GetMaxEmitterLevel() const;
};
