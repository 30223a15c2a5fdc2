#pragma once

#include "physics/world/PhysicsWorldHooks.h"

class VehicleBody;

/// A physics body owner that stands for a vehicle: the contact code finds the vehicle of a body
/// through it.
class VehicleEntityOwner : public PhysicsBodyOwner
{
public:
    /// The vehicle the owner stands for, or null while it stands for none.
    virtual VehicleBody* GetVehicleBody() const = 0;

protected:
    ~VehicleEntityOwner() = default;
};

/// The vehicle whose owner a physics body carries, or null (no body, no owner, or an owner that
/// stands for no vehicle).
VehicleBody* VehicleOfPhysicsBody(const PhysicsBody* body);
