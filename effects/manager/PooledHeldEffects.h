#pragma once

#include "effects/particles/HeldEffects.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

// The held effects the vehicles borrow, as the effects manager keeps them: each carries what its
// holder last wrote (the operations the vehicles call) over to its particle effect, which the
// manager steps every tick and draws. A holder that hides an effect stops its emission; the
// particles already out live on.

/// Smoke from a tyre.
class PooledTyreSmoke final : public TyreSmokeEffect
{
public:
    explicit PooledTyreSmoke(ParticleRenderResource& resource) : m_effect(resource) {}
    /// Handed out: what the holder wrote is forgotten, the emitter is reset and held.
    void Restart();
    /// What the holder wrote, into the emitter.
    void Apply();
    /// No hold left and no particle alive: the pool may give it to another holder.
    bool IsIdle();
    void Tick();
    void Draw(RenderView& view, float fraction);
    Particles::TyreSmokeEffect& GetEffect() { return m_effect; }
    const Particles::TyreSmokeEffect& GetEffect() const { return m_effect; }

private:
    Particles::TyreSmokeEffect m_effect;
};

/// Dust and grit from a wheel on a loose surface.
class PooledLooseSurface final : public LooseSurfaceEffect
{
public:
    explicit PooledLooseSurface(ParticleRenderResource& resource) : m_effect(resource) {}
    void Restart();
    void Apply();
    /// No hold left and no particle alive: the pool may give it to another holder.
    bool IsIdle();
    void Tick();
    void Draw(RenderView& view, float fraction);
    Particles::LooseSurfaceEffect& GetEffect() { return m_effect; }
    const Particles::LooseSurfaceEffect& GetEffect() const { return m_effect; }

private:
    Particles::LooseSurfaceEffect m_effect;
};

/// Water thrown up by a wheel.
class PooledWheelSpray final : public WheelSprayEffect
{
public:
    explicit PooledWheelSpray(ParticleRenderResource& resource) : m_effect(resource) {}
    void Restart();
    void Apply();
    /// No hold left and no particle alive: the pool may give it to another holder.
    bool IsIdle();
    void Tick();
    void Draw(RenderView& view, float fraction);
    Particles::WheelSprayEffect& GetEffect() { return m_effect; }
    const Particles::WheelSprayEffect& GetEffect() const { return m_effect; }

private:
    Particles::WheelSprayEffect m_effect;
};

/// Puffs from an exhaust pipe.
class PooledExhaust final : public ExhaustEffect
{
public:
    explicit PooledExhaust(ParticleRenderResource& resource) : m_effect(resource) {}
    void Restart();
    void Apply();
    /// No hold left and no particle alive: the pool may give it to another holder.
    bool IsIdle();
    void Tick();
    void Draw(RenderView& view, float fraction);
    Particles::ExhaustEffect& GetEffect() { return m_effect; }
    const Particles::ExhaustEffect& GetEffect() const { return m_effect; }

private:
    Particles::ExhaustEffect m_effect;
};

/// Smoke and fire of a damaged vehicle.
class PooledBodyEffect final : public VehicleBodyEffect
{
public:
    explicit PooledBodyEffect(ParticleRenderResource& resource) : m_effect(resource) {}
    void Restart();
    void Apply();
    /// No hold left and no particle alive: the pool may give it to another holder.
    bool IsIdle();
    void Tick();
    void Draw(RenderView& view, float fraction);
    Particles::VehicleBodyEffect& GetEffect() { return m_effect; }
    const Particles::VehicleBodyEffect& GetEffect() const { return m_effect; }

private:
    Particles::VehicleBodyEffect m_effect;
};

/// The sparkle of the sun or moon on the water.
class PooledWaterGlitter final : public WaterGlitterEffect
{
public:
    explicit PooledWaterGlitter(ParticleRenderResource& resource) : m_effect(resource) {}
    void SetEmission(bool on) override { m_effect.SetEmitting(on); }
    void SetPoints(const Vector4 (&points)[4]) override
    {
        m_effect.SetQuad(points[0], points[1], points[2], points[3]);
    }
    void Restart() { m_effect.Restart(); }
    bool IsIdle();
    void Tick() { m_effect.Tick(); }
    void Draw(RenderView& view, float fraction) { m_effect.Draw(view, fraction); }
    Particles::WaterGlitterEffect& GetEffect() { return m_effect; }

private:
    Particles::WaterGlitterEffect m_effect;
};
