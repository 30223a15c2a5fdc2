#pragma once

#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

/// The trailer (vehicle class 6): a wrapped ordinary vehicle that a tractor couples and drives.
/// While coupled it hides its coupler part, takes the coupled collision shape and its own inertia,
/// and after uncoupling it refuses to be coupled again for a while.
class TrailerVehicle : public WrappedVehicleBody
{
public:
    /// Model ids: the hitch locator, the coupler part, the part whose shapes are the coupled shape,
    /// the latch part.
    static constexpr uint16_t kHitchNodeId = 44;
    static constexpr uint16_t kCouplerPartId = 45;
    static constexpr uint16_t kCoupledShapePartId = 67;
    static constexpr uint16_t kLatchPartId = 86;
    /// Seconds before an uncoupled trailer may be coupled again.
    static constexpr float kRecoupleDelay = 2.5f;
    /// 200 m/s squared: faster than this, uncoupling leaves the trailer in its coupled state.
    static constexpr float kMaxFreeingSquaredSpeed = 40000.0f;

    TrailerVehicle() = default;
    ~TrailerVehicle() override;

    void ApplyControls(const VehicleControlRecord& /*record*/) override {}
    bool IsControlOverrideOn() const override { return false; }
    void Update(int32_t unused) override;
    void Draw(RenderView& view) override;
    void HandleMessage(VehicleMessage& message) override;
    void Wreck() override;
    void Explode() override;
    bool ReleaseLooseParts(int32_t mode) override;
    bool CanHitchTo(VehicleBody* other) override;
    void GetHitchMatrix(Matrix44& out) const override;
    bool SetHitchLatched(bool on) override;
    void ApplyTowedControls(const VehicleControlRecord& record) override;
    void RestartHitchDelay() override;
    bool CanBeHitched() override { return m_free != 0 && m_delay == 0.0f; }
    bool IsHitched() const override { return m_tractor != nullptr; }
    void OnHitched(VehicleBody* tractor) override;
    void OnUnhitched() override;
    Vector4 GetHitchPoint() const override { return m_hitchPoint; }
    void SetHitchUserValue(int32_t value) override { m_userValue = value; }
    void ClearHitchUserValue() override { m_userValue = 0; }

    VehicleBody* GetTractor() const { return m_tractor; }
    bool IsFree() const { return m_free != 0; }
    int32_t GetLatchFlag() const { return m_latch; }
    float GetDelay() const { return m_delay; }
    int32_t GetCouplerPart() const { return m_couplerPart; }
    int32_t GetLatchPart() const { return m_latchPart; }
    ShapeSet* GetCoupledShape() { return m_hasCoupledShape ? m_coupledShape.Resolve() : nullptr; }
    int32_t GetUserValue() const { return m_userValue; }

protected:
    bool InstallsOwnerLink() const override { return true; }
    bool IsOuterBody() const override { return true; }
    void OnWrappedInitialised() override;

private:
    void ChooseCollisionShape();
    void ShowPart(int32_t part, bool visible);
    /// Inertia from the handling block while the wrapped vehicle holds no active physics body.
    void SetTowedInertia();
    /// Coupler shown, free, normal shape, delay running.
    void BecomeFree();
    void ReleaseFromTractor();

    VehicleBody* m_tractor = nullptr;
    int32_t m_free = 1;
    int32_t m_latch = 1;
    int32_t m_couplerPart = -1;
    int32_t m_latchPart = -1;
    ShapeSetCopy m_coupledShape;
    bool m_hasCoupledShape = false;
    Vector4 m_hitchPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_delay = 0.0f;
    int32_t m_userValue = 0;
};
