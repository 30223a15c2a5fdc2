#pragma once

#include "vehicles/bodies/TowingVehicleBody.h"

/// The tractor (vehicle class 5): a wrapped ordinary vehicle that couples a trailer behind it on
/// contact and drives both from one control record.
class ArticulatedVehicle : public TowingVehicleBody
{
public:
    /// The hitch locator: node kind 3, id 44.
    static constexpr uint16_t kHitchNodeId = 44;

    ArticulatedVehicle() : TowingVehicleBody(HitchCoupling::EKind_Tractor) {}

    void ApplyControls(const VehicleControlRecord& record) override;
    bool IsControlOverrideOn() const override { return false; }
    /// Kinds 2 (a tractor) and 5 (the trailer) answered here; the rest as every tower.
    void HandleMessage(VehicleMessage& message) override;

    /// The tractor's own hitch point (model frame) that coupling uses; GetHitchPoint answers the
    /// origin.
    const Vector4& GetTractorHitchPoint() const { return m_hitchPoint; }

protected:
    void OnWrappedInitialised() override;
    Vector4 GetTowerHitchPoint() const override { return m_hitchPoint; }

private:
    Vector4 m_hitchPoint{0.0f, 0.0f, 0.0f, 1.0f};
};
