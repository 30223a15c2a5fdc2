#pragma once

class VehicleBody;

/// The sound cues of coupling (first) and uncoupling (second) from the vehicle's sound set.
void PlayHitchCue(const VehicleBody& vehicle);
void PlayUnhitchCue(const VehicleBody& vehicle);

/// Plays one of the vehicle's coupling cues: the first as it couples, the second as it lets go.
/// The sound library, which keeps the vehicles' sound sets, registers it.
using HitchCuePlayer = void (*)(const VehicleBody& vehicle, bool coupling);
/// Null: no cue plays.
void SetHitchCuePlayer(HitchCuePlayer player);
