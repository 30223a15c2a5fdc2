#pragma once

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraRig.h"

#include <cstdint>

class VehicleBody;

/// A camera that holds the matrix it was attached with: the least form of the thrill and
/// mounted-gun cameras, which keep the camera where it was when they took over.
class HeldCamera : public CameraMode
{
public:
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    void Update() override {}
    void ApplyToView(CameraViewParameters& view) override;

    void Hold(const Matrix44& matrix) { m_matrix = matrix; }

private:
    Matrix44 m_matrix = Matrix44::Identity();
};

/// Type 78.
class ThrillCamera final : public HeldCamera
{
public:
    /// Whether a thrill run can start beside the vehicle. The held form cannot follow a moving
    /// vehicle, so it refuses every start: the thrill keys then leave the camera where it is.
    static bool CanStartBeside(const VehicleBody* vehicle);
    void Attach(VehicleBody* vehicle, float gameSpeed, float effect);
    void AttachWithPressure(VehicleBody* vehicle, float pressure);
    void SetPressure(float pressure) { m_pressure = pressure; }
    void SetTargets(float gameSpeed, float effect);

private:
    float m_pressure = 0.0f;
};

/// Type 86, from the heap.
class MountedGunCamera final : public HeldCamera
{
public:
    void Start();
    void SetLook(const Vector4& position, const Vector4& target);
};
