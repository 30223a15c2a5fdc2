#pragma once

// The city's placed particle emitters of a game run, as the run scripts look at them.
#include "core/registry/ServiceTable.h"
#include "effects/particles/CityParticleEmitters.h"
#include "world/WorldServiceIds.h"

/// The world's particle emitters as the city's; null outside play.
inline const CityParticleEmitters* RunCityEmitters()
{
    return dynamic_cast<const CityParticleEmitters*>(
        GetService<WorldParticleEmitters>(EWorldService_WorldParticleEmitters));
}
