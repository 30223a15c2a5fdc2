#pragma once

// A visual effects manager with the real pool counts for the wheel effects' tests, installed in the
// service table while it lives.
#include "core/registry/ServiceTable.h"
#include "effects/manager/EffectPool.h"
#include "render/services/VisualEffectSeams.h"

#include <memory>
#include <utility>

template <typename Effect>
struct WheelFxStored : Effect
{
    void Restart() { static_cast<Effect&>(*this) = Effect{}; }
    /// Held effects here never fall idle: only a free one is handed out.
    bool IsIdle() const { return false; }
};

struct WheelFxSparks : SparksEffect
{
    void StartScaled(float x, float y, float z, float dx, float dy, float dz, float k) override
    {
        m_point = Vector4{x, y, z, 1.0f};
        m_direction = Vector4{dx, dy, dz, 0.0f};
        m_scale = k;
        ++m_bursts;
    }
    Vector4 m_point{};
    Vector4 m_direction{};
    float m_scale = 0.0f;
    int32_t m_bursts = 0;
};

/// A skid strip that keeps what its owner asked of it: marking after a start request, fading after
/// a stop with a fade while marking, and the fade steps given.
struct WheelFxStrip : SkidMarkStrip
{
    void Restart() { *this = WheelFxStrip{}; }
    bool IsIdle() const { return false; }
    void RequestStart() override
    {
        m_marking = true;
        m_fading = false;
    }
    void Stop(bool fade) override
    {
        m_fading = fade && m_marking;
        m_marking = false;
    }
    void UpdateFade(float step) override { m_lastFadeStep = step; }

    bool m_marking = false;
    bool m_fading = false;
    float m_lastFadeStep = 0.0f;
};

/// The recording strip behind a strip the wheel effects hold.
inline const WheelFxStrip& AsWheelFxStrip(const SkidMarkStrip* strip)
{
    return *static_cast<const WheelFxStrip*>(strip);
}

/// A manager with the real pool counts that the test installs in the service table.
class WheelFxManager : public VisualEffectsManager
{
public:
    WheelFxManager()
    {
        Fill(m_smoke);
        Fill(m_dust);
        Fill(m_spray);
        Fill(m_strips);
        Fill(m_exhausts);
        m_previous = std::exchange(ServiceTable[kServiceNumber], this);
    }
    ~WheelFxManager() override { ServiceTable[kServiceNumber] = m_previous; }
    WheelFxManager(const WheelFxManager&) = delete;
    WheelFxManager& operator=(const WheelFxManager&) = delete;

    SparksEffect* AcquireSparksEffect() override { return &m_sparks; }
    void AcquireTyreSmokeEffect(EffectOwner* owner, TyreSmokeEffect** slot) override { m_smoke.Acquire(owner, slot); }
    void ReleaseTyreSmokeEffect(TyreSmokeEffect** slot) override { m_smoke.Release(slot); }
    void AcquireLooseSurfaceEffect(EffectOwner* owner, LooseSurfaceEffect** slot) override { m_dust.Acquire(owner, slot); }
    void ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot) override { m_dust.Release(slot); }
    void AcquireWheelSprayEffect(EffectOwner* owner, WheelSprayEffect** slot) override { m_spray.Acquire(owner, slot); }
    void ReleaseWheelSprayEffect(WheelSprayEffect** slot) override { m_spray.Release(slot); }
    void AcquireSkidMarkStrip(EffectOwner* owner, SkidMarkStrip** slot) override { m_strips.Acquire(owner, slot); }
    void ReleaseSkidMarkStrip(SkidMarkStrip** slot) override { m_strips.Release(slot); }
    void AcquireExhaustEffect(EffectOwner* owner, ExhaustEffect** slot) override { m_exhausts.Acquire(owner, slot); }
    void ReleaseExhaustEffect(ExhaustEffect** slot) override { m_exhausts.Release(slot); }

    int32_t Lent() const
    {
        return m_smoke.GetLentCount() + m_dust.GetLentCount() + m_spray.GetLentCount() + m_strips.GetLentCount() +
               m_exhausts.GetLentCount();
    }

    /// An owned pool of the test effects that counts what it has lent.
    template <typename Interface, typename Stored, int32_t Count>
    struct Pool : OwnedEffectPool<Interface, Stored, Count>
    {
        int32_t GetLentCount() const { return this->GetUsedCount(); }
    };

    Pool<TyreSmokeEffect, WheelFxStored<TyreSmokeEffect>, 6> m_smoke;
    Pool<LooseSurfaceEffect, WheelFxStored<LooseSurfaceEffect>, 6> m_dust;
    Pool<WheelSprayEffect, WheelFxStored<WheelSprayEffect>, 6> m_spray;
    Pool<SkidMarkStrip, WheelFxStrip, 4> m_strips;
    Pool<ExhaustEffect, WheelFxStored<ExhaustEffect>, 6> m_exhausts;
    WheelFxSparks m_sparks;

private:
    template <typename Interface, typename Stored, int32_t Count>
    static void Fill(Pool<Interface, Stored, Count>& pool)
    {
        for (int32_t i = 0; i < Count; ++i)
            pool.AddFree(std::make_unique<Stored>());
    }

    void* m_previous = nullptr;
};

