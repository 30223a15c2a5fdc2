#pragma once

#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/CharacterClipPlay.h"
#include "characters/animation/CharacterModelState.h"
#include "characters/animation/NameKey.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/Matrix44.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

struct TargetRef;
class VehicleBody;

/// The part of a character's data that the ride controllers read and write directly while the
/// character gets in, rides and gets out: its matrix and state, its seat, its clips and its weapon
/// requests. The character's own record (CharacterBody) extends it with the rest.
struct RideBody
{
    static constexpr int32_t kNoAnimation = -2;
    static constexpr int32_t kReleasedAnimation = -1;
    static constexpr int32_t kMotorbikeDynamics = 320;
    static constexpr int32_t kClipHandles = 5;

    /// A playing clip and the character animation number it plays.
    struct ClipHandle
    {
        AnimHandle m_handle;
        int32_t m_animation = kNoAnimation;
    };

    Matrix44 m_worldMatrix = Matrix44::Identity();
    Weapon m_heldWeapon;
    Weapon* m_pendingWeapon = nullptr;
    VehicleBody* m_linkedVehicle = nullptr;
    int32_t m_seatType = -1;
    float m_fireDistance = 0.0f;
    int32_t m_exitKind = -2;
    int32_t m_requestedVehicleAction = -2;
    AnimationPlayer* m_animationPlayer = nullptr;
    ClipHandle m_clipHandles[kClipHandles];
    int32_t m_clipGroup = -1;
    int32_t m_baseGroup = -1;
    int32_t m_seatState = 0;
    int32_t m_seatPose = 0;
    int32_t m_seatClass = 0;
    int32_t m_seatPosition = 0;
    int32_t m_clipVariant = -2;
    int32_t m_state = ECharacterState_Placing;
    TargetRef* m_aimReference = nullptr;
    NameKey m_weaponLocatorKey = 0;
    float m_health = 1.0f;
    VehicleBody* m_currentVehicle = nullptr;
    CharacterModelState m_modelState;
    int32_t m_list = 0;
    bool m_aimRequest = false;
    bool m_holsterRequest = false;
    bool m_reloadRequest = false;
    float m_fireValue = 0.0f;
    bool m_fireRequest = false;
    bool m_vehicleActionRequested = false;
    bool m_poseRequest = false;
    bool m_holdPose = false;
    bool m_snapHead = false;
    bool m_weaponsAllowed = true;
    ExitPathSlots m_exitPath;

    /// The ride mode: states 4, 5 and 7 with a current vehicle ride it (a motorbike by its dynamics
    /// type 320); every other state is on foot.
    int32_t GetRideMode() const
    {
        if (m_currentVehicle == nullptr || (m_state != ECharacterState_Seated && m_state != ECharacterState_InVehicle &&
                                            m_state != ECharacterState_Relinked))
            return ERideMode_OnFoot;
        return GetVehicleDynamicsType(m_currentVehicle) == kMotorbikeDynamics ? ERideMode_Bike : ERideMode_Car;
    }
    CharacterClipContext ClipContext() const
    {
        return CharacterClipContext{m_clipGroup, m_baseGroup, m_seatClass, m_clipVariant, m_seatPosition};
    }
};
