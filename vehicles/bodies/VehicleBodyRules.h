#pragma once

#include <cstdint>
#include <span>

class VehicleDynamics;
struct HandlingBlock;
struct PhysicsBody;

// Rules every vehicle body follows alike, for the bodies to share.

/// Owner kinds a vehicle puts on its dynamics' physics body: 1 while it runs, 2 while it is held.
inline constexpr intptr_t kVehicleOwnerKindRunning = 1;
inline constexpr intptr_t kVehicleOwnerKindHeld = 2;

/// The top speed of a handling block in m/s (value 160 is in miles per hour); 0 without a block.
float VehicleTopSpeed(const HandlingBlock* handling);

/// The collision group of a vehicle's part bodies: the main body's, except that 4 becomes 5.
int32_t VehiclePartBodyGroup(int32_t group);
/// Puts the main body in the group and the part bodies in VehiclePartBodyGroup(group). Null bodies
/// are skipped.
void SetVehicleCollisionGroup(PhysicsBody* main, std::span<PhysicsBody* const> parts, int32_t group);
/// Main body: the flags without 0x40; part bodies: without 0x42.
void SetVehicleBodyFlags(PhysicsBody* main, std::span<PhysicsBody* const> parts, uint32_t flags);

/// Changes a vehicle's physics state (VehicleBody::EPhysicsState) from `current` to `requested`
/// through its dynamics: simulated unfreezes them, frozen freezes, kinematic makes them kinematic, and
/// held freezes them and puts owner kind 2 and no gravity on their body. Leaving held gives the body
/// owner kind 1 and the world's gravity back. False, with nothing changed, when the dynamics refuse or
/// the state is unknown.
bool ChangeVehiclePhysicsState(VehicleDynamics& dynamics, int32_t current, int32_t requested);

/// A body's handling override: passed on to the dynamics unless they are kinematic (1) or frozen (3),
/// in which case that state is answered and nothing changes; 0 otherwise (also without dynamics).
int32_t SelectVehicleHandling(VehicleDynamics* dynamics, int32_t mode);
