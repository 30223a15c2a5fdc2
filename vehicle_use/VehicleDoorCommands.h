#pragma once

#include <cstdint>

class VehicleBody;

// The commands a character sends a vehicle's doors through the vehicle's messages: swings (kind
// 6: a delay, a duration and the opening fractions to swing between, 0 shut and 1 a quarter turn),
// the two protection flags (35 never swings, 36 never detaches), the part's second mode (38) and
// the engine cues of an occupant taking (13) or leaving (14) the wheel.

/// Door part states.
enum EDoorPartState : int32_t
{
    EDoorPartState_None = -1,
    EDoorPartState_Intact = 0,
    EDoorPartState_Swinging = 3,
    EDoorPartState_Gone = 4,
};

/// A negative delay takes over the running swing where it stands.
inline constexpr float kTakeOverSwing = -3.4028235e38f;

/// The part index of the door node (kind 1), or -1.
int32_t FindDoorPart(const VehicleBody& vehicle, int32_t doorNode);
/// The state of the door's part record: EDoorPartState_None without a part or its record.
int32_t GetDoorPartState(VehicleBody& vehicle, int32_t doorNode);
/// The door's opening (absolute), with its four swing values (start, end, time left, duration)
/// when asked; 0 without the door.
float ReadDoorOpening(VehicleBody& vehicle, int32_t doorNode, float* swingValues = nullptr);
/// Swings the door from one opening to another over the duration after the delay.
void SendDoorSwing(VehicleBody& vehicle, int32_t doorNode, float delay, float duration, float from, float to,
                   int32_t flags = 0);
/// A command with a node id and a value (35, 36, 38).
void SendDoorCommand(VehicleBody& vehicle, int32_t kind, int32_t doorNode, int32_t value);
/// A command of its kind alone (13, 14).
void SendVehicleCue(VehicleBody& vehicle, int32_t kind);
