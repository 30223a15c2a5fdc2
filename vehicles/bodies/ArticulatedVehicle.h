#pragma once

#include "vehicles/bodies/HitchCoupling.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

/// The tractor (vehicle class 5): a wrapped ordinary vehicle that couples a trailer behind it on
/// contact and drives both from one control record.
class ArticulatedVehicle : public WrappedVehicleBody
{
public:
    /// The hitch locator: node kind 3, id 44.
    static constexpr uint16_t kHitchNodeId = 44;

    ArticulatedVehicle() = default;
    ~ArticulatedVehicle() override;

    void ApplyControls(const VehicleControlRecord& record) override;
    bool IsControlOverrideOn() const override { return false; }
    void RefreshAfterPhysics() override;
    void HandleMessage(VehicleMessage& message) override;
    void Wreck() override;
    void Explode() override;
    bool ReleaseLooseParts(int32_t mode) override;
    void Hitch(VehicleBody* other) override;
    void Unhitch() override;
    bool IsHitched() const override { return m_coupling.IsCoupled(); }
    void OnImpact(PhysicsBody* other, int32_t kind, ContactReport& contact, float& outValue) override;
    int32_t SetHandlingOverride(int32_t mode) override;

    /// The tractor's own hitch point (model frame) that coupling uses.
    const Vector4& GetTractorHitchPoint() const { return m_hitchPoint; }
    const HitchCoupling& GetCoupling() const { return m_coupling; }

protected:
    bool InstallsOwnerLink() const override { return true; }
    void OnWrappedInitialised() override;

private:
    HitchCoupling m_coupling{HitchCoupling::EKind_Tractor};
    Vector4 m_hitchPoint{0.0f, 0.0f, 0.0f, 1.0f};
};
