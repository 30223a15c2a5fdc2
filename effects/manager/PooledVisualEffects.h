/*
 * Declares the manager that owns the pools of short-lived effects and the overlay lists, and fixes
 * the size of each pool. Free-running effects are handed out by pointer and reclaimed once
 * finished, while held effects are lent into a slot of the holder's until it releases them.
 * Initialise must run before there is anything to lend; from then on Update steps the effects and
 * Draw shows them. Add calls feed the overlay lists, and the getters at the end expose the pools
 * for inspection.
 */
#pragma once

#include "effects/manager/BlobShadows.h"
#include "effects/manager/EffectPool.h"
#include "effects/manager/LampQuadList.h"
#include "effects/manager/PooledHeldEffects.h"
#include "effects/manager/TumblingDebris.h"
#include "effects/marks/BulletTracers.h"
#include "effects/marks/SkidMarkStrip.h"
#include "effects/marks/TargetMarkers.h"
#include "effects/particles/ExplosionEffect.h"
#include "effects/particles/TimedEffects.h"
#include "render/services/DecalBatch.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

/// The visual effects manager (service 109; it is the game's `VisualEffectsManager`): every short-lived effect the game's own code starts,
/// kept in fixed pools made once when play starts, and the overlays drawn round them (lamp quads,
/// blob shadows, glows, debris, tracers, target markers, bullet-hole decals).
class PooledVisualEffects : public VisualEffectsManager
{
public:
    // Each pool size is also the number of effects made for it, so raising one costs memory for
    // the extra effects from the start, used or not.
    static constexpr int32_t kSparks = 16;
    static constexpr int32_t kLooseSurfaces = 6;
    static constexpr int32_t kWheelSprays = 6;
    static constexpr int32_t kBodyEffects = 3;
    static constexpr int32_t kExhausts = 6;
    static constexpr int32_t kTyreSmokes = 6;
    static constexpr int32_t kSplashes = 4;
    static constexpr int32_t kBulletImpacts = 16;
    static constexpr int32_t kExplosions = 6;
    static constexpr int32_t kCrashDebris = 4;
    static constexpr int32_t kCrashDusts = 1;
    static constexpr int32_t kDetachedParts = 8;
    static constexpr int32_t kWaterGlitters = 1;
    static constexpr int32_t kCharacterContacts = 16;
    // Also the length of m_stripsByNumber, so strip numbers run from 0 to 3.
    static constexpr int32_t kSkidStrips = 4;
    static constexpr uint32_t kDecalCount = 50;
    static constexpr float kDecalSize = 0.2f;
    static constexpr uint32_t kDecalTexture = 0x3B0000 + 11;

    using SparksPool = FreeRunningEffectPool<Particles::SparksEffect, kSparks>;
    using LooseSurfacePool = OwnedEffectPool<LooseSurfaceEffect, PooledLooseSurface, kLooseSurfaces>;
    using WheelSprayPool = OwnedEffectPool<WheelSprayEffect, PooledWheelSpray, kWheelSprays>;
    using BodyPool = OwnedEffectPool<VehicleBodyEffect, PooledBodyEffect, kBodyEffects>;
    using ExhaustPool = OwnedEffectPool<ExhaustEffect, PooledExhaust, kExhausts>;
    using TyreSmokePool = OwnedEffectPool<TyreSmokeEffect, PooledTyreSmoke, kTyreSmokes>;
    using SplashPool = FreeRunningEffectPool<Particles::VehicleSplashEffect, kSplashes>;
    using BulletImpactPool = FreeRunningEffectPool<Particles::BulletImpactEffect, kBulletImpacts>;
    using ExplosionPool = FreeRunningEffectPool<Particles::ExplosionEffect, kExplosions>;
    using CrashDebrisPool = FreeRunningEffectPool<Particles::CrashDebrisEffect, kCrashDebris>;
    using CrashDustPool = FreeRunningEffectPool<Particles::CrashDustEffect, kCrashDusts>;
    using DetachedPartPool = FreeRunningEffectPool<Particles::DetachedPartEffect, kDetachedParts>;
    using WaterGlitterPool = OwnedEffectPool<WaterGlitterEffect, PooledWaterGlitter, kWaterGlitters>;
    using CharacterContactPool = FreeRunningEffectPool<Particles::CharacterContactEffect, kCharacterContacts>;
    using SkidStripPool = OwnedEffectPool<SkidMarkStrip, Marks::SkidMarkStrip, kSkidStrips>;

    /// The debris (and its resource) and the decal batch are made with the manager.
    PooledVisualEffects();
    /// Holders' slots are cleared and every effect destroyed; resources go to deferred releases.
    ~PooledVisualEffects() override;
    // A copy would delete m_glows twice, and its strip table would point into the other object's
    // pool.
    PooledVisualEffects(const PooledVisualEffects&) = delete;
    PooledVisualEffects& operator=(const PooledVisualEffects&) = delete;

    // Until this has run, the pools are empty, the overlay pointers are null, and shadows or lamp
    // quads added are dropped.
    void Initialise() override;
    void Update() override;
    void DrawOverlays(RenderView& view) override;
    void Draw(RenderView& view) override;
    /// Finished free-running effects back onto their free lists.
    void ReclaimFinished();

    // Free-running effects have no release call: the caller starts one and lets it go, and
    // ReclaimFinished takes it back when it is done. A pointer kept longer may come to stand for
    // someone else's effect. The result can be null, so test it before use.
    SparksEffect* AcquireSparksEffect() override { return m_sparks.Acquire(); }
    VehicleSplashEffect* AcquireVehicleSplashEffect() override { return m_splashes.Acquire(); }
    BulletImpactEffect* AcquireBulletImpactEffect() override { return m_bulletImpacts.Acquire(); }
    ExplosionEffect* AcquireExplosion() override { return m_explosions.Acquire(); }
    CrashDebrisEffect* AcquireCrashDebrisEffect() override { return m_crashDebris.Acquire(); }
    CrashDustEffect* AcquireCrashDustEffect() override { return m_crashDust.Acquire(); }
    DetachedPartEffect* AcquireDetachedPartEffect() override { return m_detachedParts.Acquire(); }
    CharacterContactEffect* AcquireCharacterContactEffect() override { return m_characterContacts.Acquire(); }

    // Held effects go through the address of the holder's own pointer, so that the pool can write
    // the effect there. The release call takes the same address, and the owner is passed so that
    // the pool can tell who holds what.
    void AcquireLooseSurfaceEffect(EffectOwner* owner, LooseSurfaceEffect** slot) override
    {
        m_looseSurfaces.Acquire(owner, slot);
    }
    void ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot) override { m_looseSurfaces.Release(slot); }
    // The pool is filled only when the level's era is kEraNow; in other eras it is empty, so a
    // holder must cope with getting no spray.
    void AcquireWheelSprayEffect(EffectOwner* owner, WheelSprayEffect** slot) override
    {
        m_wheelSprays.Acquire(owner, slot);
    }
    void ReleaseWheelSprayEffect(WheelSprayEffect** slot) override { m_wheelSprays.Release(slot); }
    void AcquireVehicleBodyEffect(EffectOwner* owner, VehicleBodyEffect** slot) override
    {
        m_bodies.Acquire(owner, slot);
    }
    void ReleaseVehicleBodyEffect(VehicleBodyEffect** slot) override { m_bodies.Release(slot); }
    void AcquireExhaustEffect(EffectOwner* owner, ExhaustEffect** slot) override { m_exhausts.Acquire(owner, slot); }
    void ReleaseExhaustEffect(ExhaustEffect** slot) override { m_exhausts.Release(slot); }
    // The slot has the interface type, so holders see the fields and calls of TyreSmokeEffect and
    // not the pooled class that ticks and draws.
    void AcquireTyreSmokeEffect(EffectOwner* owner, TyreSmokeEffect** slot) override
    {
        m_tyreSmokes.Acquire(owner, slot);
    }
    void ReleaseTyreSmokeEffect(TyreSmokeEffect** slot) override { m_tyreSmokes.Release(slot); }
    void AcquireWaterGlitterEffect(EffectOwner* owner, WaterGlitterEffect** slot) override
    {
        m_waterGlitters.Acquire(owner, slot);
    }
    void ReleaseWaterGlitterEffect(WaterGlitterEffect** slot) override { m_waterGlitters.Release(slot); }
    void AcquireSkidMarkStrip(EffectOwner* owner, SkidMarkStrip** slot) override { m_skidStrips.Acquire(owner, slot); }
    // A released strip keeps showing its marks, since Draw also goes through the free list.
    void ReleaseSkidMarkStrip(SkidMarkStrip** slot) override { m_skidStrips.Release(slot); }
    // Resets free strips as well as lent ones, and does not take any from its holder.
    void StopAllSkidMarks() override;

    void AddBulletDecal(const Vector4& position, const Vector4& normal, float size) override;
    void AddBlobShadow(const BlobShadowDesc& shadow) override;
    void AddVehicleLightQuad(const LampQuad& quad) override;
    // A member of the manager, so this is never null, unlike the two below before Initialise.
    DebrisPieces* GetDebrisPieces() override { return &m_debris; }
    BulletTracers* GetTracers() override { return m_tracers.get(); }
    TargetMarkers* GetTargetMarkers() override { return m_markers.get(); }
    // The list stays the manager's: callers must not delete it, and they get null before
    // Initialise or if the list could not be made.
    void GetLightGlows(LightGlowList** glows) override { *glows = m_glows; }
    void SetHeadLightIntensity(float intensity) override;
    // Lost if the glow list does not exist, since the manager keeps no copy.
    void SetStreetLampSubstance(int32_t substance) override;

    // What tests and game runs read.
    SparksPool& GetSparks() { return m_sparks; }
    const SparksPool& GetSparks() const { return m_sparks; }
    LooseSurfacePool& GetLooseSurfaces() { return m_looseSurfaces; }
    const LooseSurfacePool& GetLooseSurfaces() const { return m_looseSurfaces; }
    WheelSprayPool& GetWheelSprays() { return m_wheelSprays; }
    const WheelSprayPool& GetWheelSprays() const { return m_wheelSprays; }
    BodyPool& GetBodies() { return m_bodies; }
    const BodyPool& GetBodies() const { return m_bodies; }
    ExhaustPool& GetExhausts() { return m_exhausts; }
    const ExhaustPool& GetExhausts() const { return m_exhausts; }
    TyreSmokePool& GetTyreSmokes() { return m_tyreSmokes; }
    const TyreSmokePool& GetTyreSmokes() const { return m_tyreSmokes; }
    SplashPool& GetSplashes() { return m_splashes; }
    const SplashPool& GetSplashes() const { return m_splashes; }
    BulletImpactPool& GetBulletImpacts() { return m_bulletImpacts; }
    const BulletImpactPool& GetBulletImpacts() const { return m_bulletImpacts; }
    ExplosionPool& GetExplosions() { return m_explosions; }
    const ExplosionPool& GetExplosions() const { return m_explosions; }
    CrashDebrisPool& GetCrashDebris() { return m_crashDebris; }
    const CrashDebrisPool& GetCrashDebris() const { return m_crashDebris; }
    CrashDustPool& GetCrashDust() { return m_crashDust; }
    const CrashDustPool& GetCrashDust() const { return m_crashDust; }
    DetachedPartPool& GetDetachedParts() { return m_detachedParts; }
    const DetachedPartPool& GetDetachedParts() const { return m_detachedParts; }
    WaterGlitterPool& GetWaterGlitters() { return m_waterGlitters; }
    const WaterGlitterPool& GetWaterGlitters() const { return m_waterGlitters; }
    CharacterContactPool& GetCharacterContacts() { return m_characterContacts; }
    const CharacterContactPool& GetCharacterContacts() const { return m_characterContacts; }
    SkidStripPool& GetSkidStrips() { return m_skidStrips; }
    const SkidStripPool& GetSkidStrips() const { return m_skidStrips; }
    TumblingDebris& GetDebris() { return m_debris; }
    LampQuadList* GetLampQuads() { return m_lampQuads.get(); }
    BlobShadows* GetBlobShadows() { return m_shadows.get(); }
    DecalBatch& GetDecals() { return m_decals; }
    /// The made skid strip of a number (0-3), or null.
    const Marks::SkidMarkStrip* GetSkidStrip(int32_t number) const { return m_stripsByNumber[number]; }
    /// The strip of a number (made: a renderer was there at Initialise) and how it is held.
    const Marks::SkidMarkStrip& GetStrip(int32_t number) const { return *m_stripsByNumber[number]; }
    // Needs a strip that was made: the table entry is handed to the pool, which is asked whether
    // someone holds it.
    bool IsStripLent(int32_t number) const { return m_skidStrips.IsHeld(m_stripsByNumber[number]); }
    int32_t GetLentStripCount() const { return m_skidStrips.GetUsedCount(); }
    int32_t GetFreeStripCount() const { return m_skidStrips.GetFreeCount(); }
    int32_t GetStripsLentTo(const EffectOwner* owner) const { return m_skidStrips.CountHeldBy(owner); }

private:
    // Each of the three creators makes its own resource first and returns early if that fails,
    // which leaves its pools empty and the others unaffected.
    void CreateSparks();
    void CreateParticleEffects();
    void CreateSkidStrips();
    void UpdatePools();
    // Must run while the resources still exist; it also nulls the strip table.
    void DestroyPools();

    // Shared by the pools made in CreateParticleEffects; the sparks have a resource of their own.
    // The resources are declared ahead of the pools, and members are destroyed in reverse order,
    // so the pools would go first even without the explicit teardown.
    std::unique_ptr<ParticleRenderResource> m_particleResource;
    std::unique_ptr<ParticleRenderResource> m_sparkResource;
    std::unique_ptr<Marks::SkidMarkStripResource> m_skidResource;
    std::unique_ptr<LampQuadList> m_lampQuads;
    std::unique_ptr<BlobShadows> m_shadows;
    std::unique_ptr<BulletTracers> m_tracers;
    std::unique_ptr<TargetMarkers> m_markers;
    // Owned, but made by the object registry, so the destructor gives it to DeleteObject instead
    // of leaving it to a unique_ptr.
    LightGlowList* m_glows = nullptr;
    TumblingDebris m_debris;
    SparksPool m_sparks;
    LooseSurfacePool m_looseSurfaces;
    WheelSprayPool m_wheelSprays;
    BodyPool m_bodies;
    ExhaustPool m_exhausts;
    TyreSmokePool m_tyreSmokes;
    SplashPool m_splashes;
    BulletImpactPool m_bulletImpacts;
    ExplosionPool m_explosions;
    CrashDebrisPool m_crashDebris;
    CrashDustPool m_crashDust;
    DetachedPartPool m_detachedParts;
    WaterGlitterPool m_waterGlitters;
    CharacterContactPool m_characterContacts;
    SkidStripPool m_skidStrips;
    // Indexed by strip number, and null where no strip was made. The pool owns the strips; they
    // live on the heap, so moving their unique_ptr does not change these addresses.
    Marks::SkidMarkStrip* m_stripsByNumber[kSkidStrips] = {};
    DecalBatch m_decals;
};
