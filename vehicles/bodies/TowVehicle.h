#pragma once

#include "vehicles/bodies/TowingVehicleBody.h"

/// The tow vehicle (vehicle class 12): a wrapped ordinary vehicle that couples, on contact, any
/// ordinary vehicle whose model has a hitch node, and lets it go on the action control.
class TowVehicle : public TowingVehicleBody
{
public:
    TowVehicle() : TowingVehicleBody(HitchCoupling::EKind_TowVehicle) {}

    void ApplyControls(const VehicleControlRecord& record) override;
    /// The wrapped vehicle's hitch locator.
    Vector4 GetHitchPoint() const override;

protected:
    Vector4 GetTowerHitchPoint() const override { return GetHitchPoint(); }
};
