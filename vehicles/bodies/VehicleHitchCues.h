#pragma once

class VehicleBody;

/// The sound cues of coupling (first) and uncoupling (second) from the vehicle's sound set.
void PlayHitchCue(const VehicleBody& vehicle);
void PlayUnhitchCue(const VehicleBody& vehicle);
