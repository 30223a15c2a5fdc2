/*
 * Reads floats out of the loaded effect data by reinterpreting the bits of its 32-bit words, and
 * adds up the emitters' particle budgets.
 */
#include "effects/particles/ParticleEffectDefinition.h"

#include <bit>

float ParticleEmitterDefinition::GetFloat(uint32_t word) const
{
    return std::bit_cast<float>(m_block[word]);
}

float ParticleEffectDefinition::GetCullRadius() const
{
    return std::bit_cast<float>(m_header[3]);
}

int32_t ParticleEffectDefinition::GetParticleBudget() const
{
    int32_t total = 0;
    for (uint32_t i = 0; i < m_emitterCount; ++i)
        total += m_emitters[i].m_budget;
    return total;
}
