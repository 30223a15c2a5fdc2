#pragma once

#include "control/camera/modes/CameraMode.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/weapons/MountedGunState.h"
#include "vehicle_use/weapons/TargetRef.h"

#include <array>
#include <cstdint>

class CharacterInterface;
class InputContext;
class PlayerObject;
class PositionedObject;

/// Type 86, from the heap: the player's character stands behind a fixed gun on an outside seat point
/// of a vehicle. The camera takes the look input, turns the character and its aim with it, and lends
/// the player a mission loadout, giving the player's own weapons back when it goes.
class MountedGunCamera final : public CameraMode
{
public:
    /// Weapon types the inventory is noted for and given back.
    static constexpr int32_t kWeaponTypes = 18;
    static constexpr float kYawBehind = 8.0f;
    static constexpr float kYawAhead = 22.0f;
    static constexpr float kNearestAim = 2.5f;
    static constexpr float kAimReach = 100.0f;
    static constexpr uint32_t kAimGroupMask = 511;
    static constexpr float kLeastTurnSpeed = 0.15f;
    static constexpr float kGreatestTurnSpeed = 0.7f;

    MountedGunCamera() = default;
    ~MountedGunCamera() override;
    MountedGunCamera(const MountedGunCamera&) = delete;
    MountedGunCamera& operator=(const MountedGunCamera&) = delete;

    /// False, nothing done, without a world, a player, a character or an outside seat point.
    bool Start();
    void SetLook(const Vector4& position, const Vector4& target);

    void GetMatrix(Matrix44& out) const override { out = m_current; }
    void Update() override;
    void ApplyToView(CameraViewParameters& view) override;

    bool IsStarted() const { return m_character != nullptr; }
    float GetYaw() const { return m_yaw; }
    float GetYawTarget() const { return m_yawTarget; }
    float GetPitch() const { return m_pitch; }
    float GetPitchTarget() const { return m_pitchTarget; }
    float GetTurnSpeed() const { return m_turnSpeed; }
    const Vector4& GetOffset() const { return m_offset; }
    const TargetRef& GetAimReference() const { return m_aim; }
    /// The mission's loadout of the level's era.
    static std::array<int32_t, 2> LoadoutTypes(int32_t era);

private:
    /// Step 1: the look input turns the targets; the yaw and pitch keep within their windows.
    void Turn();
    /// Steps 4-6: the frame on the vehicle, the view and the aim point.
    void Aim();
    void LendLoadout();
    void GiveBackWeapons();
    const PositionedObject* AttachedVehicle() const;

    struct NotedWeapon
    {
        bool m_owned = false;
        int32_t m_ammunition = 0;
        bool m_unlimited = false;
    };

    Matrix44 m_previous = Matrix44::Identity();
    Matrix44 m_current = Matrix44::Identity();
    Quaternion m_orientation = Quaternion::Identity();
    CharacterInterface* m_character = nullptr;
    PlayerObject* m_player = nullptr;
    InputContext* m_context = nullptr;
    Vector4 m_offset{-0.65f, 1.3f, -2.0f, 1.0f};
    float m_pitch = 0.0f;
    float m_pitchTarget = 0.0f;
    float m_yaw = 180.0f;
    float m_yawTarget = 180.0f;
    float m_turnSpeed = kLeastTurnSpeed;
    float m_lookX = 0.0f;
    float m_lookY = 0.0f;
    TargetRef m_aim;
    std::array<NotedWeapon, kWeaponTypes> m_noted{};
    int32_t m_loanedType = -1;
};
