#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"
#include "world/seams/StandInWheelEffects.h"

#include <cstdint>
#include <vector>

class RenderView;
class VehicleDefinition;

// The stand-ins of the effects the vehicles add to until the effects code comes: blob shadows,
// lamp beams and lamp glows are drawn as flat or small models of the demo car's render model,
// pooled effects are only counted, and the mood is day unless the demo's night switch is set.

/// The detached-part effect of the demo: counts the bursts started through it.
class StandInDetachedPartEffect final : public DetachedPartEffect
{
public:
    bool StartBurst(const Vector4 (&corners)[4], const Vector4& velocity) override;
    int32_t GetBursts() const { return m_bursts; }
    const Vector4& GetLastBurstVelocity() const { return m_lastVelocity; }

private:
    int32_t m_bursts = 0;
    Vector4 m_lastVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};

struct StandInBulletImpacts;

/// A bullet impact puff of the demo: its starts are recorded by its pool, none is drawn.
class StandInBulletImpact final : public BulletImpactEffect
{
public:
    void SetSurfaceType(int32_t surface) override { m_surface = surface; }
    bool Start(const Vector4& point, const Vector4& direction) override;

    StandInBulletImpacts* m_pool = nullptr;
    int32_t m_surface = 0;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
};

/// The bullet impact puffs of the demo: a pool of 16 that come back each world step, and a record
/// of the starts (how many, how many on glass, the last one).
struct StandInBulletImpacts
{
    static constexpr int32_t kCount = 16;

    /// A free puff (reset), or null when all 16 are out this step.
    BulletImpactEffect* Take();
    /// One world step: every puff comes back.
    void Advance();

    StandInBulletImpact m_puffs[kCount];
    bool m_lent[kCount] = {};
    int32_t m_started = 0;
    int32_t m_startedOnGlass = 0;
    StandInBulletImpact m_last;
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
    static constexpr int32_t kBodyEffectCount = 16;

    /// The render model submodels the quads are drawn with, after the car's node models: a
    /// blob shadow (a dark square of half size 1, also each quad of a skid mark), a lamp beam (a
    /// pale square of size 1 reaching from its start along z), a glow (a bright cube of size 1) and
    /// a smoke puff (a grey upright square of size 1).
    static constexpr uint32_t kFirstQuadModel = 31;
    static constexpr uint32_t kQuadModelCount = 4;
    /// Quads kept for a frame at most: room for every skid strip's quads and smoke puff beside the
    /// frame's shadows, beams and glows.
    static constexpr uint32_t kMaxQuads = 640;

    DetachedPartEffect* AcquireDetachedPartEffect() override;
    SparksEffect* AcquireSparksEffect() override;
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
    /// One world step: the smoke ages, the sparks come back.
    void Update() override;
    /// A free body effect of the pool (both emitters hidden), or null.
    VehicleBodyEffect* AcquireVehicleBodyEffect() override;
    void ReleaseVehicleBodyEffect(VehicleBodyEffect* effect) override;
    DebrisPieces* GetDebrisPieces() override { return &m_debris; }
    BulletImpactEffect* AcquireBulletImpactEffect() override;
    CrashDebrisEffect* AcquireCrashDebrisEffect() override;
    CrashDustEffect* AcquireCrashDustEffect() override;
    void AddBlobShadow(const Matrix44& matrix, float halfWidth, float halfLength, float alpha) override;
    void AddVehicleLightQuad(const Vector4& start, const Vector4& direction, float width, float length,
                             float intensity) override;
    void Draw(RenderView& view) override;

    /// The model handle of the shadow quad; the beam and the glow follow it (0: none, nothing drawn).
    static void SetQuadModels(uint32_t firstHandle);
    static uint32_t GetQuadModels();
    /// Adds a glow quad (the stand-in glow list draws through here).
    void AddGlow(const Vector4& position, float size, float intensity);

    int32_t GetAcquiredEffects() const { return m_acquired; }
    /// The pooled wheel effects, for tests.
    const StandInWheelEffectPools& GetWheelEffects() const { return m_wheelEffects; }
    const StandInDetachedPartEffect& GetDetachedPartEffect() const { return m_effect; }
    const StandInDebrisPieces& GetDebris() const { return m_debris; }
    const StandInBulletImpacts& GetBulletImpacts() const { return m_bulletImpacts; }
    /// The body effects taken and not given back.
    int32_t GetBodyEffectsInUse() const;
    /// A body effect of the pool, in use or not.
    const VehicleBodyEffect& GetBodyEffect(int32_t index) const { return m_bodyEffects[index]; }
    bool IsBodyEffectInUse(int32_t index) const { return m_bodyEffectInUse[index]; }
    /// Crash debris and crash dust effects started so far.
    int32_t GetCrashDebrisStarts() const { return m_crashDebris.m_starts; }
    int32_t GetCrashDustStarts() const { return m_crashDust.m_starts; }
    /// The quads added since the last Draw.
    uint32_t GetPendingQuads() const { return uint32_t(m_quads.size()); }

private:
    struct Quad
    {
        Matrix44 m_world;
        uint32_t m_model;
        float m_alpha;
    };
    void AddQuad(const Matrix44& world, uint32_t model, float alpha = 1.0f);
    void AddWheelEffectQuads(const Matrix44& camera);

    /// The crash effects only count their starts.
    struct CountedCrashDebris final : CrashDebrisEffect
    {
        void Start(const Vector4&, const Vector4&) override { ++m_starts; }
        int32_t m_starts = 0;
    };
    struct CountedCrashDust final : CrashDustEffect
    {
        void Start(const Vector4&) override { ++m_starts; }
        int32_t m_starts = 0;
    };

    std::vector<Quad> m_quads;
    StandInWheelEffectPools m_wheelEffects;
    StandInDetachedPartEffect m_effect;
    StandInDebrisPieces m_debris;
    StandInBulletImpacts m_bulletImpacts;
    VehicleBodyEffect m_bodyEffects[kBodyEffectCount];
    bool m_bodyEffectInUse[kBodyEffectCount] = {};
    CountedCrashDebris m_crashDebris;
    CountedCrashDust m_crashDust;
    int32_t m_acquired = 0;
};

/// The glow list of the demo: each glow a glow quad of the effects manager in place.
class StandInLightGlows final : public LightGlowList
{
public:
    void Add(const Vector4& position, float size, const Vector4& colour, float intensity) override;
    void AddOriented(const Vector4& position, const Vector4& colour, float intensity, const float (&shape)[4],
                     const Vector4* secondColour, const Vector4* secondPosition) override;
    static StandInLightGlows& Get();
};

/// The mood of the demo: day, or night while the night switch ("TAMSOL_NIGHT" set to 1 when the
/// game world starts, or SetNightTime) is on; lamp blurs while the lamp-blur switch
/// ("TAMSOL_LAMP_BLURS" set to 1, or SetLampBlurs) is on.
class StandInMood final : public MoodFlags
{
public:
    static constexpr const char* kNightVariable = "TAMSOL_NIGHT";
    static constexpr const char* kLampBlurVariable = "TAMSOL_LAMP_BLURS";
    static StandInMood& Get();
    /// Reads the night and lamp-blur switches from the environment.
    void ReadNightSwitch();
    bool GetVehicleLampBlurs() const override { return m_lampBlurs; }
    void SetLampBlurs(bool on) { m_lampBlurs = on; }

private:
    bool m_lampBlurs = false;
};
