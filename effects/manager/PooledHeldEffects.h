#pragma once

#include "effects/particles/HeldEffects.h"
#include "render/services/OwnedEffectPool.h"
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
    void Tick();
    void Draw(RenderView& view, float fraction);
    Particles::VehicleBodyEffect& GetEffect() { return m_effect; }
    const Particles::VehicleBodyEffect& GetEffect() const { return m_effect; }

private:
    Particles::VehicleBodyEffect m_effect;
};

/// A fixed pool of held effects made on one particle resource, lent to owners as the owned effect
/// pools lend theirs; only lent effects are stepped and drawn.
template <typename Interface, typename Pooled, int32_t Count>
class HeldEffectPool : public OwnedEffectPool<Interface, Pooled, Count, std::unique_ptr<Pooled>>
{
public:
    /// Makes the effects on the resource (once).
    void Create(ParticleRenderResource& resource)
    {
        for (int32_t i = 0; i < Count; ++i)
            if (this->GetElement(i) == nullptr)
                this->GetElement(i) = std::make_unique<Pooled>(resource);
    }
    /// One tick of every lent effect.
    void Tick()
    {
        for (int32_t i = 0; i < Count; ++i)
            if (this->IsLent(i))
                this->GetEffect(i).Tick();
    }
    /// Every lent effect, with what its holder wrote.
    void Draw(RenderView& view, float fraction)
    {
        for (int32_t i = 0; i < Count; ++i)
            if (this->IsLent(i))
                this->GetEffect(i).Draw(view, fraction);
    }
};
