#pragma once

#include <cstdint>

struct ContactReport;
struct PhysicsBody;

/// Surface codes the filter writes for a vehicle's side of a contact.
enum EVehicleContactSurface : int32_t
{
    /// Both sides carrying this code are left as they are.
    EVehicleContactSurface_Kept = 9,
    /// A body panel: above the vehicle's contact height, or a bare hub where a wheel is missing.
    EVehicleContactSurface_Panel = 22,
    /// The underbody on the ground.
    EVehicleContactSurface_Underbody = 26,
    /// Any contact of a motorbike.
    EVehicleContactSurface_Motorbike = 32,
};

/// The vehicles' part of the contact decision, asked before anything else: 9 drops the contact
/// (a body and the body its owner-kind word names; a static-only body and a dynamic one), 10 lets
/// it stand. On the way it tells traffic-notified vehicles to drop their handling override, writes
/// the surface codes of the vehicle sides of the contact and drags a vehicle whose bare hub
/// touches the ground. `contact` may be null.
int32_t VehicleContactFilter(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);
