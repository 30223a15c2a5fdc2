#pragma once

// The tallies game runs read of the game's free-running effect pools: the sparks, the shard bursts
// of detached parts, the bullet impacts on glass and the splashes started since the run first asked.
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/effects/EffectPoolTally.h"

inline int32_t StartedSparks(PooledVisualEffects& effects)
{
    static EffectPoolTally<Particles::SparksEffect> tally;
    return tally.CountStarted(effects.GetSparks());
}

inline int32_t StartedShardBursts(PooledVisualEffects& effects)
{
    static EffectPoolTally<Particles::DetachedPartEffect> tally;
    return tally.CountStarted(effects.GetDetachedParts());
}

inline int32_t StartedGlassPuffs(PooledVisualEffects& effects)
{
    static EffectPoolTally<Particles::BulletImpactEffect> tally([](const Particles::BulletImpactEffect& impact) {
        return impact.GetSurfaceType() == Particles::BulletImpactEffect::kSurfaceGlass;
    });
    return tally.CountStarted(effects.GetBulletImpacts(), true);
}

inline int32_t StartedSplashes(PooledVisualEffects& effects)
{
    static EffectPoolTally<Particles::VehicleSplashEffect> tally;
    return tally.CountStarted(effects.GetSplashes());
}
