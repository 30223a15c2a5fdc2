#pragma once

#include "core/maths/Matrix44.h"
#include "effects/particles/ParticleBucket.h"
#include "effects/particles/ParticleEffectDefinition.h"
#include "effects/particles/ParticleList.h"

#include <cstdint>

class ParticlePool;
class RenderView;
struct SpriteParticleRecord;

/// The running copy of one emitter definition of a data-driven effect: it copies the definition's
/// block, changes it over time by the keys and emits sprite particles into its buckets in turn, a
/// new particle overwriting the oldest slot. Times are the instance's age in 60 Hz frames.
class ParticleEffectEmitter
{
public:
    ParticleEffectEmitter* m_prev = nullptr;
    ParticleEffectEmitter* m_next = nullptr;

    /// Takes the definition's budget of buckets from the pool and starts emitting; false when the
    /// buckets cannot be had. The prewarm flag is not used here.
    bool Start(ParticlePool& pool, const ParticleEmitterDefinition& definition, const Matrix44& matrix, bool prewarm);
    void Update(int32_t age);
    /// One draw request per bucket at the time given (frames), unless not updated yet or faded out.
    void Draw(RenderView& view, float time) const;
    void StopEmitting(int32_t age);
    /// Stored only by emitters that take the distance fade.
    void SetFade(float fade);
    void SetTransform(const Matrix44& matrix);
    void ReleaseBuckets();

    bool IsActive() const { return m_active; }
    bool IsEmitting() const { return m_emitting; }
    float GetRate() const { return Float(EEmitterWord_Rate); }
    float GetLife() const { return Float(EEmitterWord_Life); }
    float GetExtraLife() const { return Float(EEmitterWord_ExtraLife); }
    float GetStartAlpha() const { return Float(EEmitterWord_StartAlpha); }
    float GetFade() const { return m_fade; }
    uint32_t GetEmittedCount() const { return m_emitted; }
    uint32_t GetKeyIndex() const { return m_keyIndex; }
    float GetWord(uint32_t word) const { return Float(word); }
    const ParticleList<ParticleBucket>& GetBuckets() const { return m_buckets; }
    const ParticleEmitterDefinition* GetDefinition() const { return m_definition; }

    /// The particle born at the age (position from the shape, life, colours, sizes, motion).
    void EmitParticle(int32_t age, SpriteParticleRecord& out) const;
    /// Where a particle starts: the origin (the matrix's fourth row) plus the shape's offset.
    Vector4 SpawnPosition() const;

private:
    float Float(uint32_t word) const;
    void ApplyKeys(int32_t age);
    /// Not emitting: inactive once the age has reached the end time.
    void Retire(int32_t age);
    void TransformShape();
    void AdvanceCursor();

    ParticlePool* m_pool = nullptr;
    const ParticleEmitterDefinition* m_definition = nullptr;
    uint32_t m_block[EEmitterWord_Count] = {};
    ParticleList<ParticleBucket> m_buckets;
    uint32_t m_cursorSlot = 0;
    ParticleBucket* m_cursorBucket = nullptr;
    /// Slots of its buckets.
    uint32_t m_capacity = 0;
    Matrix44 m_matrix = Matrix44::Identity();
    float m_expected = 0.0f;
    uint32_t m_emitted = 0;
    bool m_emitting = false;
    bool m_active = false;
    int32_t m_endTime = 0;
    uint32_t m_keyIndex = 0;
    float m_fade = 1.0f;
    bool m_updated = false;
};
