#pragma once

#include <cstdint>

struct CharacterBody;

/// Puts a held pose on layer 0 of the body's player: the animation number's clip, paused at the
/// phase, unless layer 0 already plays that number.
void HoldRideClip(CharacterBody& body, int32_t animation, float phase);
/// Releases what a ride controller put on layer 0.
void ReleaseRideClip(CharacterBody& body, int32_t animation);
