#pragma once

#include "characters/CharacterWorldProbe.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct CharacterBody;

/// What animates a character on foot. Until the on-foot modes land it stands breathing (clip 2
/// looping on layer 0) and keeps its feet on the ground below it.
class OnFootAnimController
{
public:
    /// The fastest a vehicle may move for a character to get in or out: the leave and enter speeds
    /// blended half and half.
    static constexpr float kVehicleSlowEnoughSpeed = 2.75f;
    /// Whether the vehicle is slow enough to get in or out of (no vehicle is).
    static bool VehicleSlowEnough(const VehicleBody* vehicle);
    static constexpr int32_t kStandAnimation = 2;
    static constexpr float kFadeIn = 0.2f;
    /// Full-body mode 0: a ride controller owns the animation; 1 standing.
    static constexpr int32_t kRideOwnsMode = 0;
    static constexpr int32_t kStandMode = 1;
    /// Crouched and still.
    static constexpr int32_t kCrouchMode = 6;

    void Attach(CharacterInterface* character, CharacterBody* body);
    /// One character step; acts only on foot.
    void Update(float step);
    void ReleaseClips();
    /// Back to standing (the character was told to stand idle).
    void EnterStand();
    void FadeOverlay() {}

    int32_t GetFullBodyMode() const { return m_fullBodyMode; }
    int32_t GetOverlayMode() const { return m_overlayMode; }
    int32_t GetSavedSeat() const { return m_savedSeat; }
    bool MayInterrupt() const { return true; }
    const Vector4& GetVelocity() const { return m_velocity; }
    float GetSpeedThresholdA() const { return m_speedThresholds[0]; }
    float GetSpeedThresholdB() const { return m_speedThresholds[1]; }
    float GetSpeedThresholdC() const { return m_speedThresholds[2]; }
    /// Snaps the character's height to the ground below it; false when there is none.
    bool ProbeStep();
    /// The ground a probe found: its surface and normal are kept and the character stands on it.
    void HandleGroundContact(const GroundContactRecord& record);
    /// A contact from the world probes or a blast; true when it knocks the character over. Standing
    /// still, nothing knocks it over yet.
    bool HandleImpact(const Vector4& velocity, const Vector4& offset, PhysicsBody* body, int32_t flag);
    bool IsAirborne() const { return m_airborne; }
    /// The ground record the last probe handed over.
    const GroundContactRecord& GetLastGroundContact() const { return m_lastGround; }

private:
    CharacterInterface* m_character = nullptr;
    CharacterBody* m_body = nullptr;
    int32_t m_fullBodyMode = kRideOwnsMode;
    int32_t m_overlayMode = 0;
    int32_t m_savedSeat = -2;
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_airborne = false;
    GroundContactRecord m_lastGround;
    float m_speedThresholds[3] = {1.4f, 3.2f, 5.6f};
};
