#pragma once

class VehicleBody;

/// The police's felony level of a vehicle (0-1), as the garage keeps it in a vehicle's slot. The
/// game installs the one that asks its police; without one every vehicle is clean and nothing is
/// changed.
class GarageFelony
{
public:
    virtual ~GarageFelony() = default;
    virtual float GetFelony(const VehicleBody& vehicle) const = 0;
    virtual void SetFelony(VehicleBody& vehicle, float felony) = 0;

    /// The installed one, or null.
    static GarageFelony* Get();
    static void Install(GarageFelony* felony);
};
