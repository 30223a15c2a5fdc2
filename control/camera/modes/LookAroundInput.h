#pragma once

#include <cstdint>

/// The camera-look inputs of one controller: look right minus look left, look back minus look
/// forward.
class CameraLookControls
{
public:
    virtual ~CameraLookControls() = default;
    /// Reads the controller once per step.
    virtual void Poll() {}
    virtual float GetLookLeftRight() const = 0;
    virtual float GetLookForwardBack() const = 0;
};

/// The look controls of a controller (an input context the camera-look describer fills from the
/// Visuals domain), or null when the controller index is −1. Released with delete.
CameraLookControls* CreateCameraLookControls(int32_t controller);
/// Where CreateCameraLookControls makes its controls (null: the Visuals domain's).
using CameraLookControlsFactory = CameraLookControls* (*)(int32_t controller);
void SetCameraLookControlsFactory(CameraLookControlsFactory factory);

/// What the look-around reads besides the controls: the bindings, the mouse and the profile.
struct LookAroundEnvironment
{
    /// "Camera_LookLeft" and "Vehicle_Tank_RotateTurret" have a binding text.
    bool m_lookLeftBound = false;
    bool m_turretRotateBound = false;
    /// This step's mouse movement and the third mouse button.
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    bool m_thirdButtonHeld = false;
    /// The profile's mouse sensitivity.
    float m_mouseSensitivity = 1.0f;

    /// The game's environment: the bindings of the global action map and the input service's
    /// mouse; tests install their own.
    static LookAroundEnvironment Read();
    static void SetOverride(const LookAroundEnvironment* environment);
};

/// Where a vehicle camera looks relative to the vehicle: the camera-look stick's direction (eased,
/// snapping beyond 135 degrees) when it is bound, otherwise the mouse while its third button is
/// held (a short click looks back, a release looks forward again).
class LookAroundInput
{
public:
    static constexpr float kEasingRate = 0.052f;
    static constexpr float kSnapAngle = 2.3561945f;
    static constexpr float kLeastPitch = -0.34906587f;
    static constexpr float kGreatestPitch = 1.2217306f;
    static constexpr float kMouseScale = 0.005f;

    /// The tank's turret is turned by the mouse (shared by every look-around).
    static bool s_turretMouse;

    /// Starts from the controls (null: none).
    void Start(CameraLookControls* controls);
    /// One step.
    void Update(CameraLookControls* controls, bool turretMode);
    /// The yaw the look is heading for.
    float GetTarget(CameraLookControls* controls, const LookAroundEnvironment& environment, bool held);

    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }
    /// The look jumped to its target in the last update.
    bool HasSnapped() const { return m_snap; }
    bool HasNoBinding() const { return m_noBinding; }

    /// An angle wrapped into [−π, π].
    static float Wrap(float angle);

private:
    float m_yaw = 0.0f;
    float m_targetYaw = 0.0f;
    float m_rate = kEasingRate;
    float m_previousYaw = 0.0f;
    bool m_snap = false;
    bool m_button = false;
    int32_t m_updateCount = 0;
    float m_turretYaw = 0.0f;
    bool m_noBinding = true;
    bool m_forcedHeld = false;
    float m_pitch = 0.0f;
    float m_accumulatedX = 0.0f;
    float m_accumulatedY = 0.0f;
};
