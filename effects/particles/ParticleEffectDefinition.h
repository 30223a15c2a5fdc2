#pragma once

#include <cstdint>

// The data-driven particle effects as the particle effect file ("PTDT" entry) holds them: a
// definition of up to 10 emitters, each a 272-byte block of parameters followed by up to 10 keys.
// Times in the loaded blocks are 60 Hz frames (converted at load).

/// Word numbers of an emitter block.
enum EEmitterWord : uint32_t
{
    EEmitterWord_KeyCount = 0,
    EEmitterWord_Texture = 1,
    EEmitterWord_Shape = 2,
    EEmitterWord_Flags = 3,
    EEmitterWord_Rate = 4,
    EEmitterWord_ExtraRate = 5,
    EEmitterWord_Points = 6,
    EEmitterWord_Duration = 18,
    EEmitterWord_HalfSize = 28,
    EEmitterWord_Life = 31,
    EEmitterWord_ExtraLife = 32,
    EEmitterWord_Gravity = 33,
    EEmitterWord_Heading = 36,
    EEmitterWord_HeadingSpread = 37,
    EEmitterWord_Elevation = 38,
    EEmitterWord_ElevationSpread = 39,
    EEmitterWord_StartSpeed = 40,
    EEmitterWord_StartSpeedSpread = 41,
    EEmitterWord_EndSpeed = 42,
    EEmitterWord_EndSpeedSpread = 43,
    EEmitterWord_Sizes = 44,
    EEmitterWord_StartColour = 52,
    EEmitterWord_StartAlpha = 58,
    EEmitterWord_EndColour = 60,
    EEmitterWord_Count = 68,
};

/// Emitter flag bits: colours take the mood's particle colour; emits without time limit and takes
/// the distance fade.
inline constexpr uint32_t kEmitterFlagMoodColour = 1u << 0;
inline constexpr uint32_t kEmitterFlagEndless = 1u << 1;
/// Effect flag bits.
inline constexpr uint32_t kEffectFlagLooping = 1u << 0;
inline constexpr uint32_t kEffectFlagPrewarm = 1u << 1;

inline constexpr uint32_t kEmitterBlockBytes = 272;
inline constexpr uint32_t kKeyBytes = 16;
inline constexpr uint32_t kEffectHeaderBytes = 20;
inline constexpr uint32_t kMostDefinitions = 50;
inline constexpr uint32_t kMostEmitters = 10;
inline constexpr uint32_t kMostKeys = 10;

/// One key: from its time (frames) on, a parameter word of the block takes its value.
struct ParticleEmitterKey
{
    float m_time;
    int32_t m_track;
    int32_t m_parameter;
    float m_value;
};
static_assert(sizeof(ParticleEmitterKey) == kKeyBytes);

/// An emitter block with its keys and the particle budget computed at load.
struct ParticleEmitterDefinition
{
    /// The block's 68 words (floats, except key count, texture, shape and flags).
    const uint32_t* m_block = nullptr;
    int32_t m_budget = 0;
    const ParticleEmitterKey* m_keys[kMostKeys] = {};
    uint32_t m_keyCount = 0;

    float GetFloat(uint32_t word) const;
    uint32_t GetWord(uint32_t word) const { return m_block[word]; }
};

/// One effect: its header in the loaded data and its emitters.
class ParticleEffectDefinition
{
public:
    uint32_t GetId() const { return m_header[1]; }
    uint32_t GetFlags() const { return m_header[2]; }
    bool IsLooping() const { return (GetFlags() & kEffectFlagLooping) != 0; }
    bool IsPrewarm() const { return (GetFlags() & kEffectFlagPrewarm) != 0; }
    float GetCullRadius() const;
    uint32_t GetEmitterCount() const { return m_emitterCount; }
    const ParticleEmitterDefinition& GetEmitter(uint32_t index) const { return m_emitters[index]; }
    /// The sum of the emitters' budgets.
    int32_t GetParticleBudget() const;

    /// Whether a definition (null: none) loops; game code picks the start operation by it.
    static bool IsLooping(const ParticleEffectDefinition* definition)
    {
        return definition != nullptr && definition->IsLooping();
    }

    const uint32_t* m_header = nullptr;
    ParticleEmitterDefinition m_emitters[kMostEmitters];
    uint32_t m_emitterCount = 0;
};
