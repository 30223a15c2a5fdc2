#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CompositeGameState;

/// The heading at which a garage teleport leaves the player at garage 0-3: π, 3π/2, π/2 and 0.
/// False for any other index.
bool GarageTeleportHeading(int32_t garage, float& heading);
/// The placement of a garage teleport: upright, turned about the vertical axis by the garage's
/// heading (forward (sin h, 0, cos h)), at the exit position.
Matrix44 GarageTeleportTarget(float heading, const Vector4& exitPosition);
/// The session's check of the pause menu's teleport request: a request for garage 0-3 hands the
/// teleport state (service 151) its target (a plain teleport with the vehicle) and has `play`
/// switch to it; any request is then cleared. True when a teleport was started.
bool ServeTeleportRequest(CompositeGameState& play);
