/*
 * Builds the bytes of a particle effect entry in memory from emitters that are filled in by word
 * index. Callers prepare emitters, add them as definitions and then call Build, which lays
 * everything out as 32-bit words in the order added and can be repeated, as it changes nothing.
 */
#pragma once

#include "effects/particles/ParticleEffectDefinition.h"

#include <bit>
#include <cstdint>
#include <vector>

/// Writes a "PTDT" entry word by word: definitions of emitters with per-second values.
class ParticleEffectBytes
{
public:
    struct Emitter
    {
        // Words that are not set stay zero. The setters do not check the index, so it must be
        // below EEmitterWord_Count.
        uint32_t m_words[EEmitterWord_Count] = {};
        std::vector<ParticleEmitterKey> m_keys;

        Emitter& Set(uint32_t word, float value)
        {
            // Stores the float's bit pattern, not its value converted to an integer; flags and
            // counts need SetWord.
            m_words[word] = std::bit_cast<uint32_t>(value);
            return *this;
        }
        Emitter& SetWord(uint32_t word, uint32_t value)
        {
            m_words[word] = value;
            return *this;
        }
    };

    /// A plain emitter: `rate` a second for `duration` seconds, particles of `life` seconds.
    static Emitter MakeEmitter(float rate, float duration, float life, uint32_t flags = 0)
    {
        Emitter e;
        e.Set(EEmitterWord_Rate, rate).Set(EEmitterWord_Duration, duration).Set(EEmitterWord_Life, life);
        e.SetWord(EEmitterWord_Flags, flags);
        e.Set(EEmitterWord_Sizes, 0.5f).Set(EEmitterWord_Sizes + 2, 0.5f);
        e.Set(EEmitterWord_StartColour + 6, 1.0f);
        return e;
    }

    void AddDefinition(uint32_t id, uint32_t flags, float cullRadius, const std::vector<Emitter>& emitters)
    {
        // The emitters are copied, so later changes to the caller's list do not reach the
        // definition.
        m_definitions.push_back({id, flags, cullRadius, emitters});
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint32_t> words{uint32_t(m_definitions.size())};
        for (const Definition& d : m_definitions)
        {
            words.insert(words.end(), {uint32_t(d.m_emitters.size()), d.m_id, d.m_flags,
                                       std::bit_cast<uint32_t>(d.m_cullRadius), 0u});
            for (const Emitter& e : d.m_emitters)
            {
                uint32_t block[EEmitterWord_Count];
                std::copy(std::begin(e.m_words), std::end(e.m_words), block);
                // Taken from the key list, so it replaces any count set by hand and matches the
                // four-word keys that follow.
                block[EEmitterWord_KeyCount] = uint32_t(e.m_keys.size());
                words.insert(words.end(), std::begin(block), std::end(block));
                for (const ParticleEmitterKey& k : e.m_keys)
                    words.insert(words.end(), {std::bit_cast<uint32_t>(k.m_time), uint32_t(k.m_track),
                                               uint32_t(k.m_parameter), std::bit_cast<uint32_t>(k.m_value)});
            }
        }
        // The words are copied in the machine's own byte order. Without definitions the result is
        // four bytes, a single zero count.
        std::vector<uint8_t> bytes(words.size() * 4);
        std::copy_n(reinterpret_cast<const uint8_t*>(words.data()), bytes.size(), bytes.data());
        return bytes;
    }

private:
    struct Definition
    {
        // AddDefinition fills these fields by position, so their order must match its braces.
        uint32_t m_id;
        uint32_t m_flags;
        float m_cullRadius;
        std::vector<Emitter> m_emitters;
    };
    std::vector<Definition> m_definitions;
};
