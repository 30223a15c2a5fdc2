#pragma once

#include <cstdint>

// The pad rumble a vehicle asks for. The control library, which keeps the pad's rumble, registers
// the player, so the vehicles reach it without linking the controls.

/// Plays a rumble impulse of the strength on the player's pad.
using VehicleRumblePlayer = void (*)(int32_t player, float strength);
/// Null: vehicles rumble nothing.
void SetVehicleRumblePlayer(VehicleRumblePlayer player);
void PlayVehicleRumble(int32_t player, float strength);
