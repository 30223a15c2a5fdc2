/*
 * Looks up the time of day on each call and passes its colour on as a tint, which colours only
 * particles born after that.
 */
#include "effects/particles/ParticleMood.h"

#include "core/registry/ServiceTable.h"
#include "effects/particles/ParticleEmitter.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

Vector4 GetMoodParticleColour()
{
    if (const auto* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay))
        return time->GetParticleColour();
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

void ApplyMoodColour(ParticleEmitter& emitter)
{
    emitter.SetTint(GetMoodParticleColour());
}
