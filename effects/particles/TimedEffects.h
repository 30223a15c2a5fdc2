#pragma once

#include "core/maths/Vector4.h"
#include "effects/particles/BuiltInEmitterSettings.h"
#include "effects/particles/ParticleEmitter.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

// The built-in effects that run a fixed timeline from their start: the emitters switch on at the
// "on" mark, off at the "off" mark, and the effect ends at the "done" mark. A start answers false
// and changes nothing while the effect runs. Each keeps the name of the interface the vehicles and
// the world call, which it carries out, in a namespace of its own.
namespace Particles
{
/// The active flag and tick counter of a timed effect.
struct EffectTimeline
{
    bool m_active = false;
    int32_t m_counter = 0;

    /// One tick while active: emitters on at 0, off at `off`, the end at `done`; then the counter
    /// rises and every emitter gets half a step.
    void Tick(int32_t off, int32_t done, ParticleEmitter* const* emitters, int count);
};

/// The emitters' owner: made on the resource, each reset, stepped and drawn together.
void ResetEmitters(ParticleEmitter* const* emitters, int count);
void DrawEmitters(ParticleEmitter* const* emitters, int count, RenderView& view, float fraction);

/// A timed effect of one emitter, on between the start and its off mark, ended at its done mark.
class SingleEmitterTimedEffect
{
public:
    void Reset();
    void Tick();
    void Draw(RenderView& view, float fraction);
    bool IsActive() const { return m_timeline.m_active; }
    ParticleEmitter& GetEmitter() { return *m_emitter; }

protected:
    /// `resetCounter` is the counter a reset leaves: -1 for an effect whose timeline starts one tick
    /// late once it is taken from its pool.
    SingleEmitterTimedEffect(ParticleRenderResource& resource, EBuiltInEmitter kind, int32_t offMark,
                             int32_t doneMark, int32_t resetCounter = 0);

    std::unique_ptr<ParticleEmitter> m_emitter;
    EffectTimeline m_timeline;

private:
    int32_t m_offMark;
    int32_t m_doneMark;
    int32_t m_resetCounter;
};

/// A puff and a few bits where a bullet strikes, coloured by the surface struck.
class BulletImpactEffect final : public ::BulletImpactEffect
{
public:
    static constexpr int32_t kOffMark = 10;
    static constexpr int32_t kDoneMark = 200;

    explicit BulletImpactEffect(ParticleRenderResource& resource);
    /// The colour set of a surface class (0, 1, 3; any other is stored as 2).
    void SetSurfaceType(uint32_t surfaceClass) override;
    bool Start(float x, float y, float z, float dx, float dy, float dz) override;
    /// Taken from the pool: emitters reset, the timeline starts one tick late.
    void Reset();
    void Tick();
    void Draw(RenderView& view, float fraction);
    bool IsActive() const { return m_timeline.m_active; }
    uint32_t GetSurfaceType() const { return m_surfaceClass; }
    ParticleEmitter& GetPuff() { return *m_puff; }
    ParticleEmitter& GetDebris() { return *m_debris; }

private:
    std::unique_ptr<ParticleEmitter> m_puff;
    std::unique_ptr<ParticleEmitter> m_debris;
    uint32_t m_surfaceClass = 0;
    EffectTimeline m_timeline;
};

/// One bit where a character touches something: one particle a start, busy while it lives.
class CharacterContactEffect final : public ::CharacterContactEffect
{
public:
    explicit CharacterContactEffect(ParticleRenderResource& resource);
    bool Start(float x, float y, float z, float dx, float dy, float dz) override;
    void Reset() { m_emitter->Reset(); }
    void Tick() { m_emitter->AddPendingSteps(0.5f); }
    void Draw(RenderView& view, float fraction);
    bool IsBusy() const { return m_emitter->GetLiveCount() != 0; }
    ParticleEmitter& GetEmitter() { return *m_emitter; }

private:
    std::unique_ptr<ParticleEmitter> m_emitter;
};

/// Dirt and bits thrown from a crash: three shades of debris.
class CrashDebrisEffect final : public ::CrashDebrisEffect
{
public:
    static constexpr int32_t kOffMark = 10;
    static constexpr int32_t kDoneMark = 400;

    explicit CrashDebrisEffect(ParticleRenderResource& resource);
    bool Start(float x, float y, float z, float dx, float dy, float dz) override;
    /// The third shade from a colour of the vehicle (0-255 each).
    void SetColour(float red, float green, float blue) override;
    void SetRate(float rate) override;
    /// How hard the crash was, 0-35.
    void SetIntensity(float intensity) override;
    void Reset();
    void Tick();
    void Draw(RenderView& view, float fraction);
    bool IsActive() const { return m_timeline.m_active; }
    ParticleEmitter& GetEmitter(int index) { return *m_emitters[index]; }

private:
    std::unique_ptr<ParticleEmitter> m_emitters[3];
    EffectTimeline m_timeline;
};

/// A cloud of dust raised by a crash.
class CrashDustEffect final : public SingleEmitterTimedEffect, public ::CrashDustEffect
{
public:
    static constexpr int32_t kOffMark = 10;
    static constexpr int32_t kDoneMark = 100;

    explicit CrashDustEffect(ParticleRenderResource& resource);
    bool Start(float x, float y, float z) override;
    void SetIntensity(float intensity) override;
};

/// Bits from the face of a part coming off a vehicle (a pane, a lamp, a panel).
class DetachedPartEffect final : public SingleEmitterTimedEffect, public ::DetachedPartEffect
{
public:
    static constexpr int32_t kOffMark = 40;
    static constexpr int32_t kDoneMark = 400;

    explicit DetachedPartEffect(ParticleRenderResource& resource);
    /// The four corners of the face and the direction the bits leave in.
    bool Start(const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& d, float dx, float dy,
               float dz) override;
    void SetIntensity(float intensity) override;
};

using SparksContact = ::SparksContact;

/// Sparks from scraping metal: line particles with their own timeline marks per start.
class SparksEffect final : public ::SparksEffect
{
public:
    explicit SparksEffect(ParticleRenderResource& resource);
    /// A part hit: false while running. `w` is not used.
    bool Start(float x, float y, float z, float dx, float dy, float dz, float w) override;
    /// Car dynamics: restarts even a running effect, with speeds scaled by `k`.
    void StartScaled(float x, float y, float z, float dx, float dy, float dz, float k) override;
    /// A physics contact: restarts even a running effect; the source travels with the contact.
    void StartFromContact(SparksContact& contact) override;
    void Reset();
    void Tick();
    /// Drawn only while active.
    void Draw(RenderView& view, float fraction);
    bool IsActive() const { return m_timeline.m_active; }
    int32_t GetOffMark() const { return m_offMark; }
    int32_t GetDoneMark() const { return m_doneMark; }
    ParticleEmitter& GetEmitter() { return *m_emitter; }

private:
    void Begin(int32_t offMark, int32_t doneMark);

    EffectTimeline m_timeline;
    int32_t m_offMark = 0;
    int32_t m_doneMark = 0;
    std::unique_ptr<ParticleEmitter> m_emitter;
};

/// The splash of a vehicle falling into water.
class VehicleSplashEffect final : public SingleEmitterTimedEffect, public ::VehicleSplashEffect
{
public:
    static constexpr int32_t kOffMark = 10;
    static constexpr int32_t kDoneMark = 200;

    explicit VehicleSplashEffect(ParticleRenderResource& resource);
    bool Start(float x, float y, float z) override;
};
} // namespace Particles
