#pragma once

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraRig.h"
#include "control/camera/modes/CameraVehicleWatch.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class DrawModeHolder;
class InputContext;
class PositionedObject;
class VehicleBody;

/// A camera fixed to an object: at a local matrix, or at a local point looking at a target.
class AttachedCamera final : public CameraMode
{
public:
    void AttachLooking(const PositionedObject* object, const Vector4& localPoint, const PositionedObject* target);
    void AttachWithMatrix(const PositionedObject* object, const Matrix44& localMatrix);
    /// Listens for the removal of the object and the target (when they are vehicle bodies), for a
    /// mode that stands in for the player's view; once either goes the camera stays where it was.
    void WatchForRemoval();

    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;
    bool HasLostItsObject() const override { return m_objectWatch.IsGone() || m_targetWatch.IsGone(); }

    /// The local matrix of a vehicle's anchor camera: identity rotation for anchor 16, a half turn
    /// about the vertical axis for the others; the anchor point as translation.
    static Matrix44 AnchorMatrix(const VehicleBody& vehicle, int32_t anchor);

private:
    void Place();

    Matrix44 m_current = Matrix44::Identity();
    Matrix44 m_previous = Matrix44::Identity();
    const PositionedObject* m_object = nullptr;
    const PositionedObject* m_target = nullptr;
    Matrix44 m_localMatrix = Matrix44::Identity();
    Vector4 m_localPoint{0.0f, 0.0f, 0.0f, 1.0f};
    CameraVehicleWatch m_objectWatch;
    CameraVehicleWatch m_targetWatch;
};

/// A camera standing still with its own field-of-view divisor and effect and speed factors.
class FixedCamera final : public CameraMode
{
public:
    /// A divisor below 1 (or not finite) counts as 1.
    void Setup(const Matrix44& matrix, float divisor, float effectFactor, float speedFactor);

    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    void Update() override {}
    void ApplyToView(CameraViewParameters& view) override;

private:
    Matrix44 m_matrix = Matrix44::Identity();
    float m_divisor = 1.0f;
    float m_effectFactor = 1.0f;
    float m_speedFactor = 1.0f;
};

/// A camera at a fixed place watching an object (83) or a character's centre point (84), re-aimed
/// every update period and interpolated between, zooming with distance.
class TrackingCamera : public CameraMode
{
public:
    /// The smallest zoom that gives a positive field-of-view divisor at every distance.
    static constexpr float kLeastZoom = 0.6205f;
    static constexpr float kRetargetDistance = 1.0f;

    /// Zoom is raised to kLeastZoom, a period below 1 counts as 1.
    void Setup(const Vector4& position, const PositionedObject* target, float zoom, float effect, float gameSpeed,
               float heightOffset, DrawModeHolder* drawModeObject, int32_t drawMode, int32_t period);
    /// The character's centre point is the target (84).
    void SetCharacterTarget(const CharacterInterface* character) { m_character = character; }
    /// Listens for the removal of the target when it is a vehicle body (the pickup camera's car);
    /// once it goes the camera stays where it was.
    void WatchForRemoval() { m_targetWatch.Watch(m_target); }

    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;
    bool HasLostItsObject() const override { return m_targetWatch.IsGone(); }

    /// The field of view at a distance for a zoom.
    static float FieldOfView(float distance, float zoom);
    float GetFieldOfView() const { return m_fieldOfView; }

protected:
    Vector4 GetTargetPoint() const;

private:
    Matrix44 m_current = Matrix44::Identity();
    Matrix44 m_previous = Matrix44::Identity();
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    const PositionedObject* m_target = nullptr;
    const CharacterInterface* m_character = nullptr;
    float m_heightOffset = 0.0f;
    float m_fieldOfView = 1.0f;
    float m_previousFieldOfView = 1.0f;
    float m_zoom = 1.0f;
    float m_effect = 0.0f;
    float m_gameSpeed = 1.0f;
    DrawModeHolder* m_drawModeObject = nullptr;
    int32_t m_drawMode = 0;
    int32_t m_period = 1;
    int32_t m_counter = 0;
    CameraVehicleWatch m_targetWatch;
};

/// The tracking camera watching a character's centre point.
class CharacterTrackingCamera final : public TrackingCamera
{
};

/// A camera moved by the free-camera actions of a controller.
class FreeCamera final : public CameraMode
{
public:
    static constexpr float kMoveSpeed = 1.0f / 6.0f;
    static constexpr float kTurnSpeed = 1.0f / 120.0f;

    ~FreeCamera() override;
    void Attach(const Matrix44& matrix, int32_t controller);

    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;

private:
    Matrix44 m_current = Matrix44::Identity();
    Matrix44 m_previous = Matrix44::Identity();
    InputContext* m_context = nullptr;
};

/// A camera circling a vehicle at an offset, with an optional spin.
class OrbitCamera final : public CameraMode
{
public:
    static constexpr float kSmoothingRate = 0.0328f;

    void Attach(VehicleBody* vehicle, const Vector4& offset, float height, float spinRate);
    /// Listens for the vehicle's removal; once it goes the camera stays where it was.
    void WatchForRemoval();

    void GetMatrix(Matrix44& out) const override { m_rig.GetMatrix(out); }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;
    bool HasLostItsObject() const override { return m_watch.IsGone(); }

private:
    Matrix44 BuildFrame(const Vector4& direction) const;

    VehicleBody* m_vehicle = nullptr;
    const void* m_collisionOwner = nullptr;
    Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float m_offsetLength = 0.0f;
    float m_offsetHeight = 0.0f;
    float m_height = 0.0f;
    float m_rigDistance = 0.0f;
    float m_spinAngle = 0.0f;
    float m_spinRate = 0.0f;
    CameraRig m_rig;
    CameraVehicleWatch m_watch;
};
