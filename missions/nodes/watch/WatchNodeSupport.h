#pragma once

// What the watch nodes read of the world besides their own actors: the player's character and the
// vehicle it is in, the police response, and the vehicle body or volume an actor stands for.
#include <cstdint>

class CharacterInterface;
class EntityInstance;
class PoliceResponse;
struct PhysicsBody;
class VehicleBody;
class VolumeInterface;

/// Metres per second to miles per hour.
inline constexpr float kMilesPerHourPerMetrePerSecond = 2.237f;

/// The vehicle body of a vehicle actor, or null (no actor, another kind, no vehicle in the world).
VehicleBody* VehicleBodyOf(EntityInstance* actor);
/// The rigid body a vehicle's dynamics move (the one its contacts name), else its own, or null.
PhysicsBody* MainBodyOf(const VehicleBody* vehicle);
/// The volume an actor is, or null.
VolumeInterface* VolumeOf(EntityInstance* actor);
/// The vehicle the player's character is in or at, or null (on foot, or no player).
VehicleBody* PlayerCurrentVehicle();
/// The police response, or null.
PoliceResponse* FindPoliceResponse();
