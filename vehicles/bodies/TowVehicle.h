#pragma once

#include "vehicles/bodies/HitchCoupling.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

/// The tow vehicle (vehicle class 12): a wrapped ordinary vehicle that couples, on contact, any
/// ordinary vehicle whose model has a hitch node, and lets it go on the action control.
class TowVehicle : public WrappedVehicleBody
{
public:
    TowVehicle() = default;
    ~TowVehicle() override;

    void ApplyControls(const VehicleControlRecord& record) override;
    void RefreshAfterPhysics() override;
    void HandleMessage(VehicleMessage& message) override;
    void Wreck() override;
    void Explode() override;
    bool ReleaseLooseParts(int32_t mode) override;
    void Hitch(VehicleBody* other) override;
    void Unhitch() override;
    bool IsHitched() const override { return m_coupling.IsCoupled(); }
    /// The wrapped vehicle's hitch locator.
    Vector4 GetHitchPoint() const override;
    void OnImpact(PhysicsBody* other, int32_t kind, ContactReport& contact, float& outValue) override;
    int32_t SetHandlingOverride(int32_t mode) override;

    const HitchCoupling& GetCoupling() const { return m_coupling; }

protected:
    bool InstallsOwnerLink() const override { return true; }

private:
    HitchCoupling m_coupling{HitchCoupling::EKind_TowVehicle};
};
