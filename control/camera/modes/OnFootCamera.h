#pragma once

#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/CameraRig.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
struct PlayerLookState;

/// Type 79: follows the player's character on foot, about four units behind its eye. It turns with
/// the heading while the character walks, snaps behind it in free aim, turns with the look input
/// and the mouse, keeps out of walls through the rig and rises over the character's head when it
/// comes too close.
class OnFootCamera final : public CameraMode
{
public:
    static constexpr float kDistance = 4.0f;
    static constexpr float kLeastDistance = 0.2f;
    static constexpr float kFreeAimFieldOfView = 0.66f;

    void Attach(CharacterInterface* character, float ignored, bool snap);
    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;

    float GetYaw() const { return m_yaw; }
    float GetFieldOfViewScale() const { return m_fieldOfViewScale; }
    float GetDistance() const { return m_distance; }

private:
    /// Steps 8-13: the yaw follows the heading, the look input and the mouse.
    void TurnYaw(const PlayerLookState& look, float heading, bool transition, bool aimReferenceSet);
    /// Step 17: the camera rises over the character's head when it is too close; the point it looks
    /// at.
    Vector4 LiftWhenTooClose(const Vector4& eye, bool freeAimMode);

    CharacterInterface* m_character = nullptr;
    CameraRig m_rig;
    Matrix44 m_previous = Matrix44::Identity();
    Matrix44 m_current = Matrix44::Identity();
    float m_yaw = 0.0f;
    Vector4 m_lastEye{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fieldOfViewScale = 1.0f;
    float m_ratio = 1.0f;
    float m_distance = kDistance;
    float m_moved = 0.0f;
    bool m_previousFreeAim = false;
    bool m_previousAiming = false;
    bool m_previousTargetSet = false;
    int32_t m_attachStep = 0;
};
