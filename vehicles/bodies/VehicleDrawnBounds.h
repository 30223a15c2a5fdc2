#pragma once

#include "core/maths/Vector4.h"

class VehicleBody;

/// The box about a vehicle's drawn body in its own frame (x across, y up, z along, about the
/// model's origin): the bounds of every submodel of its render model, roof, mirrors and wheels
/// included, as the renderer holds them. False while the render model is not loaded, or for a
/// vehicle without a definition.
bool GetVehicleDrawnBounds(const VehicleBody& vehicle, Vector4& outMin, Vector4& outMax);
