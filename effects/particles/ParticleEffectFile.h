#pragma once

#include "effects/particles/ParticleEffectDefinition.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The definitions of a particle effect file's "PTDT" entry, read from a copy of the entry: each
/// emitter's particle budget is computed and its times converted to 60 Hz frames. A definition
/// that breaks the limits (50 definitions, 10 emitters, 10 keys, 4450 particles), reaches past the
/// entry, keys a word outside its block, or has a rate, life or duration that is not finite is left
/// out with a line through the refusal callback; the rest load. So is one whose life, extra life or
/// emission duration (in the block or a key) is longer than an hour either way: frames of such a
/// time would pass what an instance's age can count.
class ParticleEffectFile
{
public:
    /// The most particles the pool holds: no budget may ask more.
    static constexpr int32_t kMostBudget = 4450;
    /// The longest life, extra life or emission duration a definition may give, in seconds.
    static constexpr float kMostSeconds = 3600.0f;

    using Refusal = std::function<void(const std::string& reason)>;

    /// Reads the entry; answers the definitions loaded.
    uint32_t Load(const uint8_t* data, uint32_t size, const Refusal& refuse);
    void Clear();

    uint32_t GetCount() const { return m_count; }
    const ParticleEffectDefinition& Get(uint32_t index) const { return m_definitions[index]; }
    /// The first definition with the id in load order, or null.
    const ParticleEffectDefinition* Find(uint32_t id) const;

private:
    std::vector<uint32_t> m_words;
    ParticleEffectDefinition m_definitions[kMostDefinitions];
    uint32_t m_count = 0;
};
