#pragma once

#include "control/camera/modes/AnchorFollower.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraRig.h"
#include "control/camera/modes/CameraVehicleWatch.h"
#include "control/camera/modes/LookAroundInput.h"

#include <cstdint>
#include <memory>

class CharacterInterface;
class VehicleBody;

/// The chase camera behind the player's vehicle: its distance, height and field of view come from
/// the vehicle definition's camera anchor; it looks around with the camera-look stick, keeps out of
/// walls with the rig, rises over drops ahead and widens its view with speed.
class ChaseCamera : public CameraMode
{
public:
    static constexpr float kSmoothingRate = 0.0328f;
    static constexpr float kHeightRate = 1.0f / 120.0f;
    static constexpr int32_t kRoofProbePeriod = 10;
    static constexpr float kRoofProbeLength = 6.0f;
    static constexpr float kLeastRigDistance = 0.5f;
    static constexpr float kSpeedWidening = 0.13f;
    static constexpr float kFieldOfViewWidening = 0.25f;
    static constexpr float kCloseDistanceScale = 0.0001f;

    ChaseCamera() = default;
    ~ChaseCamera() override;

    /// Follows the character's current vehicle; controller −1 makes no look controls.
    virtual void Attach(CharacterInterface* character, int32_t controller, float spinRate);
    /// Listens for the removal of the vehicle it follows, for a chase that stands in for the
    /// player's view (a mission's); once it goes the camera stays where it was.
    void WatchForRemoval();

    void GetMatrix(Matrix44& out) const override;
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;
    bool HasLostItsObject() const override { return m_watch.IsGone(); }

    /// The distance from the look point the camera is placed at this step.
    float GetChaseDistance() const;
    float GetHeight() const { return m_height; }
    float GetHeightTarget() const { return m_heightTarget; }
    bool IsUnderSky() const { return m_sky; }
    const AnchorFollower& GetFollower() const { return m_follower; }
    const CameraRig& GetRig() const { return m_rig; }
    const LookAroundInput& GetLookAround() const { return m_look; }

protected:
    /// The anchor the camera follows and the distance scale of its type.
    virtual int32_t GetAnchor() const;
    virtual float GetDistanceScale() const { return 1.0f; }
    /// The roof probe's update counter of the camera's type.
    virtual int32_t& RoofCounter();

private:
    void UpdateHeight(VehicleBody& vehicle, const Vector4& position, const Vector4& velocity);

    Vector4 m_smoothedDirection{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_smoothingTarget{0.0f, 0.0f, 1.0f, 0.0f};
    LookAroundInput m_look;
    AnchorFollower m_follower;
    CameraRig m_rig;
    std::unique_ptr<CameraLookControls> m_controls;
    CharacterInterface* m_character = nullptr;
    VehicleBody* m_vehicle = nullptr;
    CameraVehicleWatch m_watch;
    float m_spinAngle = 0.0f;
    float m_spinRate = 0.0f;
    float m_occupantBlendA = 0.0f;
    float m_occupantBlendB = 0.0f;
    float m_heightTarget = 0.0f;
    float m_height = 0.0f;
    float m_heightRate = kHeightRate;
    const void* m_collisionOwner = nullptr;
    bool m_sky = true;
};

/// The chase camera with its distance collapsed, at anchor 24.
class CloseChaseCamera final : public ChaseCamera
{
protected:
    int32_t GetAnchor() const override;
    float GetDistanceScale() const override { return kCloseDistanceScale; }
    int32_t& RoofCounter() override;
};
