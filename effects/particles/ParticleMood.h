#pragma once

#include "core/maths/Vector4.h"

class ParticleEmitter;

/// The mood's particle colour (red, green, blue, intensity), read from the time of day; white at
/// full intensity while there is none.
Vector4 GetMoodParticleColour();
/// Writes the mood's particle colour into the emitter's tint bytes.
void ApplyMoodColour(ParticleEmitter& emitter);
