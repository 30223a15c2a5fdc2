#pragma once

class InputContext;
class VehicleBody;

/// Turns an input context's values into a vehicle's controls once per world step. Made by object
/// type (pooled) and deleted with DeleteObject.
class VehicleOperator
{
public:
    virtual ~VehicleOperator() = default;
    virtual void Update() = 0;
    /// Stores the vehicle and the context it reads and starts from rest.
    virtual void Attach(VehicleBody* vehicle, InputContext* source) = 0;
};
