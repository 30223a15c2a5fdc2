/*
 * Answers queries on a running effect from its definition pointer and its emitter list, changing
 * neither.
 */
#include "effects/particles/ParticleEffectInstance.h"

#include "effects/particles/ParticleEffectDefinition.h"

#include <algorithm>

uint32_t ParticleEffectInstance::GetDefinitionId() const
{
    return m_definition != nullptr ? m_definition->GetId() : 0;
}

float ParticleEffectInstance::GetMaxEmitterLevel() const
{
    // Starting from zero, an effect without emitters reports 0.
    float level = 0.0f;
    for (const ParticleEffectEmitter* emitter = m_emitters.m_first; emitter != nullptr; emitter = emitter->m_next)
        level = std::max(level, emitter->GetRate());
    return level;
}
