#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"
#include "render/services/OwnedEffectPool.h"
#include "effects/manager/PooledHeldEffects.h"

#include <cstdint>

class RenderView;

// The pooled wheel effects of the effects manager: tyre smoke, loose-surface dust, spray and exhaust
// are particle effects. The skid strips are the manager's mark effects.

/// The wheel effects' pools with the counts of the real manager: six of each wheel effect (particle
/// effects on the manager's particle resource).
struct StandInWheelEffectPools
{
    HeldEffectPool<TyreSmokeEffect, PooledTyreSmoke, 6> m_smoke;
    HeldEffectPool<LooseSurfaceEffect, PooledLooseSurface, 6> m_dust;
    HeldEffectPool<WheelSprayEffect, PooledWheelSpray, 6> m_spray;
    HeldEffectPool<ExhaustEffect, PooledExhaust, 6> m_exhausts;

    /// One tick of every lent particle effect.
    void Tick();
    /// The lent particle effects.
    void Draw(RenderView& view, float fraction);
    /// Every lent effect back.
    void Clear();
};
