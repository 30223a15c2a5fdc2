#pragma once

#include "vehicles/bodies/HitchCoupling.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

/// What the tractor and the tow vehicle share as towers: the coupling with its link body, the
/// coupling test on contact, and letting go before a wreck, an explosion, a loose-part release or
/// destruction. The kind of coupling and the tower's hitch point are the class's.
class TowingVehicleBody : public WrappedVehicleBody
{
public:
    explicit TowingVehicleBody(HitchCoupling::EKind kind) : m_coupling(kind) {}
    ~TowingVehicleBody() override;

    void RefreshAfterPhysics() override;
    /// Kind 3 lets go, 33 answers 0, 47 answers the towed vehicle; every other kind is passed on.
    void HandleMessage(VehicleMessage& message) override;
    void Wreck() override;
    void Explode() override;
    bool ReleaseLooseParts(int32_t mode) override;
    void Hitch(VehicleBody* other) override;
    void Unhitch() override;
    bool IsHitched() const override { return m_coupling.IsCoupled(); }
    /// Tries to couple what the tower touched.
    void OnTouch(PhysicsBody* other) override;
    /// Passed on; a vehicle the change of handling dropped is coupled again.
    int32_t SetHandlingOverride(int32_t mode) override;

    const HitchCoupling& GetCoupling() const { return m_coupling; }

protected:
    bool InstallsOwnerLink() const override { return true; }
    /// Where the tower couples (model frame).
    virtual Vector4 GetTowerHitchPoint() const = 0;

private:
    HitchCoupling m_coupling;
};
