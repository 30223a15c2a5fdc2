#pragma once

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraRig.h"

#include <cstdint>

/// A camera that holds the matrix it was attached with: the least form of the mounted-gun
/// camera, which keep the camera where it was when they took over.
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

/// Type 86, from the heap.
class MountedGunCamera final : public HeldCamera
{
public:
    void Start();
    void SetLook(const Vector4& position, const Vector4& target);
};
