#pragma once

#include "ai/population/onfoot/OnFootSteering.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/weapons/Weapon.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct FootTargetGroup;
struct FootPositionGroup;

/// Where a tracked character stands with the groups: alone, gathering at a point, round a target.
enum EFootRecordState : int32_t
{
    EFootRecordState_Alone = 0,
    EFootRecordState_PositionGroup = 1,
    EFootRecordState_TargetGroup = 2,
};

/// One character the on-foot AI tracks, with its behaviours and counters (counted in updates).
struct FootCharacterRecord
{
    CharacterInterface* m_character = nullptr;
    /// Set when made; while set the officer's close contact with its target counts.
    uint8_t m_made = 1;
    /// The character was in a vehicle at the last update.
    uint8_t m_inVehicle = 0;
    Weapon m_weapon;
    /// 1: stays on foot (and leaves any vehicle); 0: boards its seat target.
    uint8_t m_onFoot = 0;
    VehicleBody* m_seatVehicle = nullptr;
    int32_t m_seat = 0;
    ApproachPhase m_approach;
    int32_t m_state = EFootRecordState_Alone;

    WanderGoal m_wander;
    Vector4 m_wanderCentre{0.0f, 0.0f, 0.0f, 1.0f};

    FootPositionGroup* m_positionGroup = nullptr;
    ShortWanderGoal m_shortWander;

    FootTargetGroup* m_targetGroup = nullptr;
    FollowState m_follow;
    ShortFootSteering m_shortSteering;
    FootSteering m_steering;
    int32_t m_closeContact = 0;
    int32_t m_sightCountdown = 30;
    uint8_t m_targetVisible = 1;
    /// The formation slot the group gave this update (the goal in a target group).
    Vector4 m_slot{0.0f, 0.0f, 0.0f, 1.0f};

    int32_t m_escapeCountdown = 0;
    Vector4 m_escapeDirection{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_escapeMoveKind = 0;
    int32_t m_escapeChain = 0;

    int32_t m_stuckCounter = 0;
    int32_t m_escapeTimer = 0;
    Vector4 m_stuckDirection{0.0f, 0.0f, 0.0f, 0.0f};
    /// Where the character stood at the last update (stuck detection).
    Vector4 m_lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasLastPosition = false;
};
