#pragma once

#include "core/maths/PositionedObject.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// Where an unseen passer-by speaks from: a point a fixed distance from the player in a random
/// direction, with the voice and the speech category of the line.
class SpeechSource final : public PositionedObject
{
public:
    static constexpr float kDistance = 85.0f;

    explicit SpeechSource(RandomGenerator* random) : m_random(random) {}

    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetMatrix(Matrix44& out) const override { out = Matrix44{}; }

    /// Two fresh draws, the place they give and a civilian voice.
    void Randomise();
    /// Takes the draws as given (the place and the category follow from them).
    void SetDraws(float u, float v);
    /// One line of the category in the voice, from the source.
    void Play() const;

    float GetU() const { return m_u; }
    float GetV() const { return m_v; }
    int32_t GetCharacterType() const { return m_characterType; }
    int32_t GetCategory() const { return m_category; }

private:
    void Place();

    RandomGenerator* m_random;
    float m_u = 0.0f;
    float m_v = 0.0f;
    int32_t m_characterType = 0;
    int32_t m_category = 2;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_distance = kDistance;
};

/// Makes unseen passers-by speak now and then: every 7 to 22 seconds a line from a speech source.
class AmbientChatter
{
public:
    static constexpr float kMinInterval = 7.0f;
    static constexpr float kIntervalRange = 15.0f;

    explicit AmbientChatter(uint32_t seed = RandomGenerator::kDefaultSeed) : m_random(seed) {}

    void SetDisabled(bool disabled) { m_disabled = disabled; }
    void Reseed(uint32_t seed) { m_random.Seed(seed); }
    /// Once per world step.
    void Update();

    float GetNextTime() const { return m_nextTime; }
    const SpeechSource& GetSource() const { return m_source; }
    /// The lines said so far.
    uint32_t GetLinesSaid() const { return m_linesSaid; }

private:
    float m_minInterval = kMinInterval;
    float m_intervalRange = kIntervalRange;
    float m_nextTime = 0.0f;
    bool m_disabled = false;
    RandomGenerator m_random;
    SpeechSource m_source{&m_random};
    uint32_t m_linesSaid = 0;
};
