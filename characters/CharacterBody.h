#pragma once

#include "characters/LookAtController.h"
#include "characters/TurnLimiter.h"
#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/CharacterClipPlay.h"
#include "characters/animation/CharacterModelState.h"
#include "characters/animation/NameKey.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "core/app/CharacterInterface.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/BikeRideController.h"
#include "vehicle_use/CarRideController.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

struct TargetRef;
class VehicleBody;

/// The data of one character, in one block the controllers read and write directly.
struct CharacterBody
{
    static constexpr int32_t kNoAnimation = -2;
    static constexpr int32_t kReleasedAnimation = -1;
    static constexpr int32_t kMotorbikeDynamics = 320;
    static constexpr int32_t kClipHandles = 5;

    /// The four rotations of the attached re-orientation blend.
    enum EBlendRotation : int32_t
    {
        EBlendRotation_From,
        EBlendRotation_To,
        EBlendRotation_Current,
        EBlendRotation_Previous,
    };

    /// A playing clip and the character animation number it plays.
    struct ClipHandle
    {
        AnimHandle m_handle;
        int32_t m_animation = kNoAnimation;
    };
    /// A scripted clip request: 0 requested, 1 playing, 2 finished, 3 free.
    struct ClipRequest
    {
        int32_t m_state = 3;
        NameKey m_key = 0;
        uint8_t m_flag = 0;
    };

    Matrix44 m_worldMatrix = Matrix44::Identity();
    Matrix44 m_previousMatrix = Matrix44::Identity();
    Quaternion m_headRotations[4] = {Quaternion::Identity(), Quaternion::Identity(), Quaternion::Identity(),
                                     Quaternion::Identity()};
    Weapon m_heldWeapon;
    CarRideController m_carRide;
    OnFootAnimController m_onFoot;
    BikeRideController m_bikeRide;
    LookAtController m_lookAt;
    ClipRequest m_clipRequests[2][2];
    TurnLimiter m_turnLimiter;
    /// Up vector, forward hint, entry position and entry offset.
    Vector4 m_attachOffsets[4] = {};
    Vector4 m_rootMotion{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_seatLocalOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_seatRotation{0.0f, 0.0f, 0.0f, 0.0f};
    /// The rotations of a timed re-orientation while attached, by `EBlendRotation`.
    Quaternion m_blendRotations[4] = {Quaternion::Identity(), Quaternion::Identity(), Quaternion::Identity(),
                                      Quaternion::Identity()};
    Vector4 m_displacement{0.0f, 0.0f, 0.0f, 0.0f};
    /// The root motion accumulated while attached, in the attached matrix's frame, and its last value.
    Vector4 m_attachedDisplacement{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousAttachedDisplacement{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousDisplacement{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_extraVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_moveDirection{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_headLook{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_eyeOffsetTarget{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_centreOffsetTarget{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_eyeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousEyeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_centreOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_previousCentreOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Weapon* m_pendingWeapon = nullptr;
    VehicleBody* m_linkedVehicle = nullptr;
    int32_t m_seatType = -1;
    int32_t m_seatFlags = 3;
    CharacterInterface* m_coOccupant = nullptr;
    float m_fireDistance = 0.0f;
    const void* m_targetObject = nullptr;
    float m_modelReadiness = 1.0f;
    int32_t m_modelAvailability = 0;
    int32_t m_exitKind = -2;
    int32_t m_requestedVehicleAction = -2;
    CharacterInterface* m_attacker = nullptr;
    AnimationPlayer* m_animationPlayer = nullptr;
    ClipHandle m_clipHandles[kClipHandles];
    int32_t m_clipGroup = -1;
    int32_t m_baseGroup = -1;
    int32_t m_seatState = 0;
    int32_t m_seatPose = 0;
    int32_t m_seatClass = 0;
    int32_t m_seatPosition = 0;
    int32_t m_clipVariant = -2;
    float m_scriptedTurnRate = 0.0f;
    float m_blendTimer = 0.0f;
    float m_blendDuration = -3.4028235e38f;
    int32_t m_state = ECharacterState_Placing;
    TargetRef* m_aimReference = nullptr;
    NameKey m_weaponLocatorKey = 0;
    int32_t m_valuePair = 0;
    float m_health = 1.0f;
    /// The most health the character can have (a mission may lower it below the limit of all).
    float m_maxHealth = 1.5f;
    VehicleBody* m_currentVehicle = nullptr;
    CharacterModelState m_modelState;
    bool m_playerModel = false;
    int32_t m_deathReaction = 1;
    /// The paint of the traffic car the character was put at the wheel of (0: none).
    uint32_t m_vehicleColour = 0;
    float m_lastStepTime = 0.0f;
    const void* m_groundObject = nullptr;
    float m_fadeStart = -1.0f;
    int32_t m_list = 0;
    int32_t m_characterType = 0;
    int32_t m_groundSurface = -1;
    int32_t m_drawMode = 0;
    int32_t m_lastDrawMode = 0;
    const PositionedObject* m_attachedVehicle = nullptr;
    float m_damageFactor = 1.0f;
    /// Bones "skeleton", "pelvis", "head", "left_foot" (-1 when the skeleton lacks one).
    int32_t m_boneIndices[4] = {-1, -1, -1, -1};
    int32_t m_randomPhase = 0;
    int32_t m_levelOfDetail = 4;
    uint8_t m_poseCountdown = 0;
    /// 1 and 1 while alive and standing, 5 and 3 once dead.
    int32_t m_stanceMarks[2] = {1, 1};
    bool m_onMovingGround = false;
    bool m_atRest = false;
    // Per-step requests and standing flags.
    bool m_moveFlag = false;
    bool m_moveFlag2 = false;
    bool m_crouchRequest = false;
    bool m_crouchHeld = false;
    bool m_sideRequests[2] = {};
    bool m_aimRequest = false;
    bool m_holsterRequest = false;
    /// The weapon is wanted out: an armed character on foot without it puts the weapon away.
    bool m_weaponOutRequest = false;
    /// Arm swings while running unarmed.
    bool m_runSwingRequest = false;
    bool m_reloadRequest = false;
    int32_t m_fireKind = 0;
    float m_fireValue = 0.0f;
    bool m_fireRequest = false;
    bool m_targetChanged = false;
    bool m_hitByShot = false;
    bool m_entering = false;
    bool m_vehicleActionRequested = false;
    bool m_poseRequest = false;
    bool m_holdPose = false;
    bool m_onSeatPoint = false;
    /// The root motion is taken in the vehicle's frame (turned by the attached matrix).
    bool m_rootMotionInVehicleFrame = false;
    /// The re-orientation blend sets the attached matrix's rotation (else it turns the rotation rows).
    bool m_blendRotationOnly = true;
    /// The re-orientation blend interpolates spherically (else linearly, normalised).
    bool m_blendSpherical = false;
    bool m_snapHead = false;
    bool m_isPlayer = false;
    bool m_weaponsAllowed = true;
    bool m_vehicleActionsAllowed = true;
    bool m_standingFlag = true;
    int32_t m_controllerValue = -1;
    ExitPathSlots m_exitPath;
    /// How the ride controller wants the character out: 2 placed beside the vehicle, 3 hopping out,
    /// any other value the exit sequence.
    int32_t m_exitStyle = 1;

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
