#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"
#include "effects/manager/RunningEffectPool.h"
#include "effects/manager/StandInMarkEffects.h"
#include "effects/manager/StandInWheelEffects.h"
#include "effects/particles/ExplosionEffect.h"
#include "effects/particles/TimedEffects.h"

#include <cstdint>
#include <memory>
#include <vector>

class RenderView;

// The effects manager the game runs until the full one comes: the pooled particle effects (wheel and
// body effects, sparks, bullet impacts, crash debris and dust, detached parts, splashes) are the
// real ones, made on two particle resources, stepped every tick and drawn, and so are the explosions;
// the skid strips, tracers and target markers are the real ones too; blob shadows, lamp beams and
// lamp glows are drawn as flat or small models of the demo car's render model, and debris pieces
// are only recorded.

class StandInVisualEffects;

/// The glow list of the demo: each glow a glow quad of its effects manager in place.
class StandInLightGlows final : public LightGlowList
{
public:
    explicit StandInLightGlows(StandInVisualEffects& effects) : m_effects(effects) {}
    void Add(const Vector4& position, float size, const Vector4& colour, float intensity) override;
    void AddOriented(const Vector4& position, const Vector4& colour, float intensity, const float (&shape)[4],
                     const Vector4* secondColour, const Vector4* secondPosition) override;

private:
    StandInVisualEffects& m_effects;
};

/// The debris pieces of the demo: each spawn is recorded (the last few kept), none is drawn.
class StandInDebrisPieces final : public DebrisPieces
{
public:
    static constexpr size_t kKept = 64;

    void Spawn(const Vector4& point, const Vector4& velocity, float size, int32_t count, bool spread) override;
    int32_t GetSpawnCount() const { return m_spawnCount; }
    const std::vector<DebrisSpawn>& GetSpawned() const { return m_spawned; }

private:
    std::vector<DebrisSpawn> m_spawned;
    int32_t m_spawnCount = 0;
};

/// The effects manager (service 109) of the demo.
class StandInVisualEffects : public VisualEffectsManager
{
public:
    /// Vehicle body effects in the pool.
    static constexpr int32_t kBodyEffectCount = 3;

    /// The render model submodels the quads are drawn with, after the car's node models: a
    /// blob shadow (a dark square of half size 1, also each quad of a skid mark), a lamp beam (a
    /// pale square of size 1 reaching from its start along z), a glow (a bright cube of size 1) and
    /// a smoke puff (a grey upright square of size 1).
    static constexpr uint32_t kFirstQuadModel = 31;
    static constexpr uint32_t kQuadModelCount = 4;
    /// Quads kept for a frame at most: the frame's shadows, beams and glows.
    static constexpr uint32_t kMaxQuads = 640;

    /// Makes the particle resources (the sparks' and everyone else's) and the pooled effects on them.
    StandInVisualEffects();
    ~StandInVisualEffects() override;

    DetachedPartEffect* AcquireDetachedPartEffect() override { return m_detachedParts.Acquire(); }
    SparksEffect* AcquireSparksEffect() override { return m_sparks.Acquire(); }
    BulletImpactEffect* AcquireBulletImpactEffect() override { return m_bulletImpacts.Acquire(); }
    CrashDebrisEffect* AcquireCrashDebrisEffect() override { return m_crashDebris.Acquire(); }
    CrashDustEffect* AcquireCrashDustEffect() override { return m_crashDust.Acquire(); }
    VehicleSplashEffect* AcquireVehicleSplashEffect() override { return m_splashes.Acquire(); }
    void AcquireTyreSmokeEffect(EffectOwner owner, TyreSmokeEffect** slot) override;
    void ReleaseTyreSmokeEffect(TyreSmokeEffect** slot) override;
    void AcquireLooseSurfaceEffect(EffectOwner owner, LooseSurfaceEffect** slot) override;
    void ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot) override;
    void AcquireWheelSprayEffect(EffectOwner owner, WheelSprayEffect** slot) override;
    void ReleaseWheelSprayEffect(WheelSprayEffect** slot) override;
    void AcquireSkidMarkStrip(EffectOwner owner, SkidMarkStrip** slot) override;
    void ReleaseSkidMarkStrip(SkidMarkStrip** slot) override;
    void AcquireExhaustEffect(EffectOwner owner, ExhaustEffect** slot) override;
    void ReleaseExhaustEffect(ExhaustEffect** slot) override;
    void AcquireVehicleBodyEffect(EffectOwner owner, VehicleBodyEffect** slot) override;
    void ReleaseVehicleBodyEffect(VehicleBodyEffect** slot) override;
    /// One world step: finished timed effects come back, every effect out ticks.
    void Update() override;
    DebrisPieces* GetDebrisPieces() override { return &m_debris; }
    void GetLightGlows(LightGlowList** glows) override { *glows = &m_glows; }
    ExplosionEffect* AcquireExplosion() override { return m_explosions.Acquire(); }
    BulletTracers* GetTracers() override { return &m_marks.GetTracers(); }
    TargetMarkers* GetTargetMarkers() override { return &m_marks.GetTargetMarkers(); }
    void AddBlobShadow(const Matrix44& matrix, float halfWidth, float halfLength, float alpha) override;
    void AddVehicleLightQuad(const Vector4& start, const Vector4& direction, float width, float length,
                             float intensity) override;
    /// The particle effects out, then the frame's quads.
    void Draw(RenderView& view) override;

    /// The model handle of the shadow quad; the beam and the glow follow it (0: none, nothing drawn).
    static void SetQuadModels(uint32_t firstHandle);
    static uint32_t GetQuadModels();
    /// Adds a glow quad (the stand-in glow list draws through here).
    void AddGlow(const Vector4& position, float size, float intensity);

    /// The pooled wheel effects, for tests.
    const StandInWheelEffectPools& GetWheelEffects() const { return m_wheelEffects; }
    /// The skid strips, tracers and target markers, for tests.
    const StandInMarkEffects& GetMarkEffects() const { return m_marks; }
    const StandInDebrisPieces& GetDebris() const { return m_debris; }
    /// The timed effects' pools, for tests.
    const RunningEffectPool<Particles::SparksEffect, 16>& GetSparks() const { return m_sparks; }
    const RunningEffectPool<Particles::BulletImpactEffect, 16>& GetBulletImpacts() const { return m_bulletImpacts; }
    const RunningEffectPool<Particles::ExplosionEffect, 6>& GetExplosions() const { return m_explosions; }
    const RunningEffectPool<Particles::CrashDebrisEffect, 4>& GetCrashDebris() const { return m_crashDebris; }
    const RunningEffectPool<Particles::CrashDustEffect, 1>& GetCrashDust() const { return m_crashDust; }
    const RunningEffectPool<Particles::DetachedPartEffect, 8>& GetDetachedParts() const { return m_detachedParts; }
    const RunningEffectPool<Particles::VehicleSplashEffect, 4>& GetSplashes() const { return m_splashes; }
    /// The body effects lent and not given back.
    int32_t GetBodyEffectsInUse() const { return m_bodyEffects.GetLentCount(); }
    const HeldEffectPool<VehicleBodyEffect, PooledBodyEffect, kBodyEffectCount>& GetBodyEffects() const
    {
        return m_bodyEffects;
    }
    /// The quads added since the last Draw.
    uint32_t GetPendingQuads() const { return uint32_t(m_quads.size()); }

private:
    struct Quad
    {
        Matrix44 m_world;
        uint32_t m_model;
        float m_alpha;
    };
    void CreateEffects();
    void DrawParticleEffects(RenderView& view);
    void AddQuad(const Matrix44& world, uint32_t model, float alpha = 1.0f);

    std::unique_ptr<ParticleRenderResource> m_sparkResource;
    std::unique_ptr<ParticleRenderResource> m_particleResource;
    std::vector<Quad> m_quads;
    RunningEffectPool<Particles::SparksEffect, 16> m_sparks;
    StandInWheelEffectPools m_wheelEffects;
    StandInMarkEffects m_marks;
    HeldEffectPool<VehicleBodyEffect, PooledBodyEffect, kBodyEffectCount> m_bodyEffects;
    RunningEffectPool<Particles::VehicleSplashEffect, 4> m_splashes;
    RunningEffectPool<Particles::BulletImpactEffect, 16> m_bulletImpacts;
    RunningEffectPool<Particles::ExplosionEffect, 6> m_explosions;
    RunningEffectPool<Particles::CrashDebrisEffect, 4> m_crashDebris;
    RunningEffectPool<Particles::CrashDustEffect, 1> m_crashDust;
    RunningEffectPool<Particles::DetachedPartEffect, 8> m_detachedParts;
    StandInDebrisPieces m_debris;
    StandInLightGlows m_glows{*this};
};
