#pragma once

#include "control/camera/CameraEffect.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraRig.h"

#include <cstdint>

class CharacterInterface;

/// What the death camera and its effect share with the rest of the game.
struct DeathCameraState
{
    /// How fast the camera circles (1 at attach, the effect lowers it).
    float m_turnFactor = 1.0f;
    /// The blur the camera hands the view.
    float m_blur = 0.0f;
    /// Set while the effect drives the camera's update.
    bool m_effectRunning = false;
    /// Set while the death slows the game.
    bool m_slowMotion = false;
    /// Set from the death until the mission-failed page clears it.
    bool m_playerDying = false;
    /// Death-effect records alive.
    int32_t m_liveRecords = 0;

    static DeathCameraState& Get();
};

/// Type 80: the camera circles slowly round the dead player's body, looking down at it from a
/// diagonal. It moves only when its effect drives it, so it keeps real time while the world slows.
class DeathCamera final : public CameraMode
{
public:
    static constexpr float kDistance = 4.0f;
    static constexpr float kDistanceBias = 0.15f;
    static constexpr float kClosenessThreshold = 0.7f;
    static constexpr float kLeastDistance = 0.2f;
    static constexpr float kRaise = 0.4f;

    /// Starts above the character and puts a death effect in place of every other camera effect.
    void Attach(CharacterInterface* character, float ignored, bool killed);
    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;

    float GetYaw() const { return m_yaw; }
    float GetElapsed() const { return m_elapsed; }

private:
    CharacterInterface* m_character = nullptr;
    CameraRig m_rig;
    Matrix44 m_previous = Matrix44::Identity();
    Matrix44 m_current = Matrix44::Identity();
    float m_yaw = 0.0f;
    float m_fieldOfViewScale = 1.0f;
    float m_ratio = 1.0f;
    float m_distance = kDistance;
    float m_approach = 1.0f;
    float m_closeness = 0.0f;
    float m_elapsed = 0.0f;
    bool m_firstUpdate = true;
    bool m_killed = false;
};

/// The death's screen effect: over three seconds of real time the game slows to a standstill and
/// the screen darkens toward half black, then "playerDead" is posted once (by the record that
/// posted nothing, when the last one goes before three seconds).
class DeathEffect final : public CameraEffect
{
public:
    static constexpr float kSeconds = 3.0f;
    static constexpr float kDarkening = 0.165f;
    static constexpr float kDarkest = 0.5f;

    explicit DeathEffect(bool killed);
    DeathEffect(const DeathEffect& other);
    DeathEffect& operator=(const DeathEffect&) = delete;
    ~DeathEffect() override;

    bool Update() override;
    void Draw(ScreenQuad& quad) override;

    float GetElapsed() const { return m_t; }
    float GetDarkness() const { return m_darkness; }
    bool HasPosted() const { return m_posted; }

private:
    float m_t = 0.0f;
    float m_fade = 1.0f;
    float m_darkness = 0.0f;
    bool m_posted = false;
    bool m_killed = false;
};
