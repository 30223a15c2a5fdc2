#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"
#include "render/services/OwnedEffectPool.h"
#include "effects/manager/PooledHeldEffects.h"

#include <cstdint>

class RenderView;

// The pooled wheel effects of the effects manager: tyre smoke, loose-surface dust, spray and exhaust
// are particle effects; the skid strips stand in by laying dark quads on the road.

class StandInSkidStrip final : public SkidMarkStrip
{
public:
    /// Quads kept in the strip's ring.
    static constexpr int32_t kQuads = 64;
    /// A point closer than this to the last one lays nothing.
    static constexpr float kLeastStep = 0.1f;
    /// Seconds a stopped strip takes to fade out.
    static constexpr float kFadeSeconds = 8.0f;

    struct Quad
    {
        /// Centre (w 1), half the step along the road, half the width across.
        Matrix44 m_world = Matrix44::Identity();
        float m_alpha = 0.0f;
    };

    void Restart();
    void RequestStart() override;
    void Stop() override;
    void UpdateFade(float seconds) override;
    void AddPoint(const Vector4& point, const Vector4& normal, const Vector4& velocity) override;
    /// What the fade leaves of the quads' alpha (1 while marking).
    float FadeShare() const;

    Quad m_quads[kQuads];
    int32_t m_quadCount = 0;
    int32_t m_nextQuad = 0;
    Vector4 m_lastPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasLastPoint = false;
};

/// The wheel effects' pools with the counts of the real manager: six of each wheel effect (particle
/// effects on the manager's particle resource) and four skid strips.
struct StandInWheelEffectPools
{
    HeldEffectPool<TyreSmokeEffect, PooledTyreSmoke, 6> m_smoke;
    HeldEffectPool<LooseSurfaceEffect, PooledLooseSurface, 6> m_dust;
    HeldEffectPool<WheelSprayEffect, PooledWheelSpray, 6> m_spray;
    OwnedEffectPool<SkidMarkStrip, StandInSkidStrip, 4> m_strips;
    HeldEffectPool<ExhaustEffect, PooledExhaust, 6> m_exhausts;

    /// One tick of every lent particle effect.
    void Tick();
    /// The lent particle effects.
    void Draw(RenderView& view, float fraction);
    /// Every lent effect back.
    void Clear();
};
