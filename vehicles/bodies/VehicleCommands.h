#pragma once

// The commands a script gives a vehicle body as a whole: hold it or let it drive, its bulletproof
// glass and ground-shadow switches, body flags, its siren lamps, a settle after placing, and its
// parts' swings and flags. Each is carried out through the body's own operations and messages.
#include <cstdint>

class VehicleBody;

/// The control mode that holds a vehicle: the drive of every record it takes counts as zero.
inline constexpr int32_t kVehicleControlModeHeld = 2;
/// The lamp parts of sirens and roof lights.
inline constexpr int32_t kVehicleSirenLamps[] = {80, 81, 82, 83};

/// Mode 2 holds the vehicle where it is (it still steers); any other mode lets it drive.
void SetVehicleControlMode(VehicleBody& vehicle, int32_t mode);
/// Messages 39 (on) and 40 (off).
void SetVehicleBulletproofGlass(VehicleBody& vehicle, bool on);
/// Messages 58 (on: the shadow lies at the rest height) and 59 (off).
void SetVehicleGroundShadowSwitch(VehicleBody& vehicle, bool on);
/// Adds the flags to the body flags of its physics bodies.
void AddVehicleBodyFlags(VehicleBody& vehicle, uint32_t flags);
/// Lamp parts 80-83 switched on or off and held so.
void SetVehicleSirenLamps(VehicleBody& vehicle, bool on);
/// Message 48: a fire that runs out leaves the vehicle burnt out instead of exploding it.
inline constexpr int32_t kMessageBurnOutQuietly = 48;
void SetVehicleBurnsOutQuietly(VehicleBody& vehicle);
/// Message 53: the motion before the last placement is forgotten, the wheels start at rest.
void SettleVehicle(VehicleBody& vehicle);
/// Message 6: the part swings from the start to the end opening over the time (seconds).
void SwingVehiclePart(VehicleBody& vehicle, int32_t part, float start, float end, float seconds);
/// Messages 35 (the part never swings) and 36 (the part never detaches), switched on.
void SetVehiclePartFlag(VehicleBody& vehicle, int32_t kind, int32_t part);
