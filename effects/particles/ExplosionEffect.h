#pragma once

#include "effects/particles/ParticleEmitter.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

namespace Particles
{
/// A blast: two layers of fireballs, four burning pieces of debris thrown out on random paths that
/// bounce on the ground, smoke trails behind three of them and a ring of dark smoke, on a fixed
/// timeline from its start. The size class (0 small, 1 medium, 2 large) rewrites the emitters'
/// settings; an ended explosion goes back to class 1.
class ExplosionEffect final : public ::ExplosionEffect
{
public:
    static constexpr int32_t kFireballs = 4;
    static constexpr int32_t kDebris = 4;
    static constexpr int32_t kTrails = 3;
    static constexpr int32_t kEmitterCount = 2 * kFireballs + kDebris + kTrails + 1;
    /// The timeline's marks, in ticks from the start.
    static constexpr int32_t kFirstFireballs = 2;
    static constexpr int32_t kSecondFireballs = 10;
    static constexpr int32_t kFireballsOff = 60;
    static constexpr int32_t kRingOff = 100;
    static constexpr int32_t kDebrisOff = 260;
    static constexpr int32_t kDone = 340;
    /// The ground level of a blast with no ground under it.
    static constexpr float kGroundOffset = 0.04f;
    /// A piece of debris at or below the ground keeps this share of its vertical speed, reversed.
    static constexpr float kBounce = -0.7f;

    explicit ExplosionEffect(ParticleRenderResource& resource);
    ~ExplosionEffect() override;
    ExplosionEffect(const ExplosionEffect&) = delete;
    ExplosionEffect& operator=(const ExplosionEffect&) = delete;

    /// 0, 2, or 1 for any other value; nothing when the class is the one stored.
    void SetSize(int32_t sizeClass) override;
    /// False while running. Otherwise places the blast and the ground level under it and starts.
    bool Start(float x, float y, float z) override;
    /// One tick while active: the timeline, half a step for every emitter, the alphas, the bounce.
    void Update();
    /// Update, as the effects' pools tick every effect they have out.
    void Tick() { Update(); }
    /// Trails, debris, fireball layers A and B and the smoke ring, while active.
    void Draw(RenderView& view, float fraction);
    /// Taken from the pool: every emitter reset, inactive, the timeline a tick behind its start.
    void Reset();

    bool IsActive() const { return m_active; }
    int32_t GetSizeClass() const { return m_sizeClass; }
    int32_t GetCounter() const { return m_counter; }
    float GetGroundLevel() const { return m_groundLevel; }
    float GetDebrisAlpha() const { return m_debrisAlpha; }
    float GetTrailAlpha() const { return m_trailAlpha; }
    ParticleEmitter& GetFireballA(int32_t i) { return *m_fireballsA[i]; }
    ParticleEmitter& GetFireballB(int32_t i) { return *m_fireballsB[i]; }
    ParticleEmitter& GetDebris(int32_t i) { return *m_debris[i]; }
    ParticleEmitter& GetTrail(int32_t i) { return *m_trails[i]; }
    ParticleEmitter& GetSmokeRing() { return *m_ring; }

private:
    void RunTimeline();
    void ForEachEmitter(void (*visit)(ParticleEmitter&));

    float m_position[3] = {};
    float m_groundLevel = 0.0f;
    bool m_active = false;
    int32_t m_sizeClass = 0;
    int32_t m_counter = 0;
    std::unique_ptr<ParticleEmitter> m_fireballsA[kFireballs];
    std::unique_ptr<ParticleEmitter> m_fireballsB[kFireballs];
    std::unique_ptr<ParticleEmitter> m_debris[kDebris];
    std::unique_ptr<ParticleEmitter> m_trails[kTrails];
    std::unique_ptr<ParticleEmitter> m_ring;
    float m_debrisAlpha = 150.0f;
    float m_trailAlpha = 120.0f;
};
} // namespace Particles
