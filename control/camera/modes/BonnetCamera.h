#pragma once

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/LookAroundInput.h"
#include "core/maths/Vector4.h"

#include <cstdint>
#include <memory>

class VehicleBody;

/// The camera at the vehicle's own camera point (anchor 23), looking around with the camera-look
/// stick; looking back it moves to the rear point (anchor 16) and cuts there.
class BonnetCamera final : public CameraMode
{
public:
    static constexpr float kWallClearance = 0.5f;
    static constexpr float kFieldOfViewWidening = 0.25f;
    /// The draw mode the vehicle takes while the camera sits on it.
    static constexpr int32_t kVehicleDrawMode = 4;

    BonnetCamera() = default;
    ~BonnetCamera() override;

    void Setup(VehicleBody* vehicle, int32_t controller);

    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;

    bool IsLookingBack() const { return m_lookBack; }
    const Matrix44& GetPreviousMatrix() const { return m_previous; }

private:
    void ComputeMatrix(float angle, bool lookBack);

    LookAroundInput m_look;
    VehicleBody* m_vehicle = nullptr;
    std::unique_ptr<CameraLookControls> m_controls;
    Matrix44 m_previous = Matrix44::Identity();
    Matrix44 m_current = Matrix44::Identity();
    Vector4 m_cameraPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_rearPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_lookBack = false;
    bool m_specialClass = false;
    float m_speedFactor = 0.0f;
};
