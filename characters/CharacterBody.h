#pragma once

#include "characters/LookAtController.h"
#include "characters/TurnLimiter.h"
#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/CharacterClipPlay.h"
#include "characters/animation/CharacterModelState.h"
#include "characters/animation/NameKey.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/BikeRideController.h"
#include "vehicle_use/CarRideController.h"
#include "vehicle_use/RideBody.h"
#include "vehicle_use/RideCharacter.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

struct TargetRef;
class VehicleBody;

/// The data of one character, in one block the controllers read and write directly (the ride
/// controllers the part they share, RideBody).
struct CharacterBody : RideBody
{
    /// The four rotations of the attached re-orientation blend.
    enum EBlendRotation : int32_t
    {
        EBlendRotation_From,
        EBlendRotation_To,
        EBlendRotation_Current,
        EBlendRotation_Previous,
    };

    /// A scripted clip request: 0 requested, 1 playing, 2 finished, 3 free.
    struct ClipRequest
    {
        int32_t m_state = 3;
        NameKey m_key = 0;
        uint8_t m_flag = 0;
    };

    Matrix44 m_previousMatrix = Matrix44::Identity();
    Quaternion m_headRotations[4] = {Quaternion::Identity(), Quaternion::Identity(), Quaternion::Identity(),
                                     Quaternion::Identity()};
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
    int32_t m_seatFlags = 3;
    CharacterInterface* m_coOccupant = nullptr;
    const void* m_targetObject = nullptr;
    float m_modelReadiness = 1.0f;
    int32_t m_modelAvailability = 0;
    CharacterInterface* m_attacker = nullptr;
    float m_scriptedTurnRate = 0.0f;
    float m_blendTimer = 0.0f;
    float m_blendDuration = -3.4028235e38f;
    int32_t m_valuePair = 0;
    /// The most health the character can have (a mission may lower it below the limit of all).
    float m_maxHealth = 1.5f;
    bool m_playerModel = false;
    int32_t m_deathReaction = 1;
    /// The paint of the traffic car the character was put at the wheel of (0: none).
    uint32_t m_vehicleColour = 0;
    float m_lastStepTime = 0.0f;
    const void* m_groundObject = nullptr;
    float m_fadeStart = -1.0f;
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
    /// The weapon is wanted out: an armed character on foot without it puts the weapon away.
    bool m_weaponOutRequest = false;
    /// Arm swings while running unarmed.
    bool m_runSwingRequest = false;
    int32_t m_fireKind = 0;
    bool m_targetChanged = false;
    bool m_hitByShot = false;
    bool m_entering = false;
    bool m_onSeatPoint = false;
    /// The root motion is taken in the vehicle's frame (turned by the attached matrix).
    bool m_rootMotionInVehicleFrame = false;
    /// The re-orientation blend sets the attached matrix's rotation (else it turns the rotation rows).
    bool m_blendRotationOnly = true;
    /// The re-orientation blend interpolates spherically (else linearly, normalised).
    bool m_blendSpherical = false;
    bool m_isPlayer = false;
    bool m_vehicleActionsAllowed = true;
    bool m_standingFlag = true;
    int32_t m_controllerValue = -1;
    /// How the ride controller wants the character out: 2 placed beside the vehicle, 3 hopping out,
    /// any other value the exit sequence.
    int32_t m_exitStyle = 1;
};
