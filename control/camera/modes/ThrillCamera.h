#pragma once

#include "control/camera/modes/CameraMode.h"

class TrackingCamera;
class VehicleBody;

/// Type 78: the player's stunt shot. A tracking camera placed clear beside the vehicle watches it
/// while the thrill control is held; the HUD is hidden, and the lighter the touch the slower the game
/// and the stronger the blur (by the profile's blur setting).
class ThrillCamera final : public CameraMode
{
public:
    static constexpr float kEase = 0.1f;
    static constexpr float kSlowest = 0.2f;

    ThrillCamera() = default;
    ~ThrillCamera() override;
    ThrillCamera(const ThrillCamera&) = delete;
    ThrillCamera& operator=(const ThrillCamera&) = delete;

    /// Whether a thrill run can start beside the vehicle (there is one to follow).
    static bool CanStartBeside(const VehicleBody* vehicle) { return vehicle != nullptr; }
    void Attach(VehicleBody* vehicle, float gameSpeed, float effect);
    void AttachWithPressure(VehicleBody* vehicle, float pressure);
    void SetPressure(float pressure);
    void SetTargets(float gameSpeed, float effect);

    void GetMatrix(Matrix44& out) const override;
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;

    float GetGameSpeed() const { return m_speed; }
    float GetEffect() const { return m_effect; }
    bool IsHudHidden() const { return m_hudHidden; }

private:
    float SpeedCurve(float pressure) const;
    float EffectCurve(float pressure) const;

    TrackingCamera* m_inner = nullptr;
    VehicleBody* m_vehicle = nullptr;
    float m_blur = 0.0f;
    bool m_pressureSwitch = false;
    float m_previousEffect = 0.0f;
    float m_effect = 0.0f;
    float m_effectTarget = 0.0f;
    float m_previousSpeed = 1.0f;
    float m_speed = 1.0f;
    float m_speedTarget = 1.0f;
    bool m_hudHidden = false;
};
