#pragma once

#include "effects/particles/HeldEffects.h"
#include "render/services/VisualEffectSeams.h"

#include <array>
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

/// A fixed pool of held effects made on one particle resource, lent to owners: each lent effect
/// remembers its owner and the owner's slot, which the pool writes when it lends the effect, takes
/// it back or ends. Only lent effects are stepped and drawn.
template <typename Interface, typename Pooled, int32_t Count>
class HeldEffectPool
{
public:
    HeldEffectPool() = default;
    HeldEffectPool(const HeldEffectPool&) = delete;
    HeldEffectPool& operator=(const HeldEffectPool&) = delete;
    ~HeldEffectPool() { Clear(); }

    /// Makes the effects on the resource (once).
    void Create(ParticleRenderResource& resource)
    {
        for (auto& effect : m_effects)
            if (effect == nullptr)
                effect = std::make_unique<Pooled>(resource);
    }
    /// The first free effect into the slot, restarted; none when every one is lent or none is made.
    void Acquire(const void* owner, Interface** slot)
    {
        *slot = nullptr;
        for (int32_t i = 0; i < Count; ++i)
        {
            if (m_slots[i] != nullptr || m_effects[i] == nullptr)
                continue;
            m_effects[i]->Restart();
            m_owners[i] = owner;
            m_slots[i] = slot;
            *slot = m_effects[i].get();
            return;
        }
    }
    /// Takes back the effect in the slot (one of this pool's) and clears the slot.
    void Release(Interface** slot)
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (m_slots[i] == nullptr || *slot != m_effects[i].get())
                continue;
            m_slots[i] = nullptr;
            m_owners[i] = nullptr;
        }
        *slot = nullptr;
    }
    /// Takes every effect back, clearing the holders' slots.
    void Clear()
    {
        for (int32_t i = 0; i < Count; ++i)
        {
            if (m_slots[i] != nullptr)
                *m_slots[i] = nullptr;
            m_slots[i] = nullptr;
            m_owners[i] = nullptr;
        }
    }
    /// One tick of every lent effect.
    void Tick()
    {
        for (int32_t i = 0; i < Count; ++i)
            if (m_slots[i] != nullptr)
                m_effects[i]->Tick();
    }
    /// Every lent effect, with what its holder wrote.
    void Draw(RenderView& view, float fraction)
    {
        for (int32_t i = 0; i < Count; ++i)
            if (m_slots[i] != nullptr)
                m_effects[i]->Draw(view, fraction);
    }
    int32_t GetLentCount() const
    {
        int32_t n = 0;
        for (const auto* slot : m_slots)
            n += slot != nullptr ? 1 : 0;
        return n;
    }
    bool IsLent(int32_t i) const { return m_slots[i] != nullptr; }
    const void* GetOwner(int32_t i) const { return m_owners[i]; }
    Pooled& GetEffect(int32_t i) { return *m_effects[i]; }
    const Pooled& GetEffect(int32_t i) const { return *m_effects[i]; }
    static constexpr int32_t GetCount() { return Count; }

private:
    std::array<std::unique_ptr<Pooled>, Count> m_effects{};
    std::array<const void*, Count> m_owners{};
    std::array<Interface**, Count> m_slots{};
};
