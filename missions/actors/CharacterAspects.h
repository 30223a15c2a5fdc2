#pragma once

// What mission nodes steer of a character, aspect by aspect: each node registers as the controller
// of the aspects it drives, and once per character step the newest controller of each aspect gives
// its value. The values of one step travel from the character instance to its actor together.
#include "core/maths/FixedList.h"
#include "core/maths/Vector4.h"

#include <cstdint>

enum ECharacterAspect : int32_t
{
    ECharacterAspect_MoveTarget = 0,
    ECharacterAspect_MoveStep = 1,
    ECharacterAspect_ScriptedMove = 2,
    ECharacterAspect_MovementMode = 3,
    ECharacterAspect_Heading = 4,
    ECharacterAspect_TurnRate = 5,
    ECharacterAspect_Crouch = 6,
    ECharacterAspect_Strafe = 7,
    ECharacterAspect_Fire = 8,
    ECharacterAspect_SteeringFlag = 9,
    ECharacterAspect_DrawWeapon = 10,
    ECharacterAspect_TargetVehicle = 11,
    ECharacterAspect_Seat = 12,
    ECharacterAspect_AimTarget = 13,
    ECharacterAspect_AimAccuracy = 14,
    ECharacterAspect_Count = 15,
};

/// One controller's answer: the field its aspect uses (a point or direction, a value, a flag, a
/// pair, an object); lists 3 and 6 also fill the second value.
struct CharacterAspectValue
{
    Vector4 m_vector{0.0f, 0.0f, 0.0f, 1.0f};
    float m_value = 0.0f;
    int32_t m_first = 0;
    int32_t m_second = 0;
    bool m_flag = false;
    bool m_secondFlag = false;
    void* m_object = nullptr;
};

/// A mission node steering one aspect of a character.
class CharacterAspectController
{
public:
    virtual ~CharacterAspectController() = default;
    virtual void GetAspectValue(int32_t aspect, int32_t tick, CharacterAspectValue& out) = 0;
};

/// The controllers of each aspect, at most five, in the order they registered.
class CharacterControllerLists
{
public:
    static constexpr uint32_t kPerList = 5;

    /// A full list drops its oldest first; a controller already listed is kept once.
    void Add(int32_t aspect, CharacterAspectController* controller);
    /// Drops every entry of the controller.
    void Remove(int32_t aspect, CharacterAspectController* controller);
    /// The newest controller of the aspect, or null.
    CharacterAspectController* Newest(int32_t aspect);
    uint32_t Count(int32_t aspect) const;

private:
    static bool IsAspect(int32_t aspect) { return aspect >= 0 && aspect < ECharacterAspect_Count; }

    FixedList<CharacterAspectController*, kPerList> m_lists[ECharacterAspect_Count];
};

/// The values of one character step.
struct CharacterStepValues
{
    int32_t m_tick = 0;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{};
    bool m_moving = false;
    int32_t m_mode[2] = {4, 2};
    float m_heading = 0.0f;
    float m_turnRate = 0.0f;
    bool m_crouch = false;
    /// The crouch's second answer: the character holds the crouch (`Character::SetCrouch`).
    bool m_crouchHeld = false;
    bool m_strafe = false;
    bool m_fire = false;
    bool m_steeringFlag = false;
    bool m_weaponDrawn = false;
    float m_accuracy = 0.0f;
    /// The vehicle world object (a `MissionVehicle`) and the seat or door.
    void* m_vehicle = nullptr;
    int32_t m_seat = 0;
    Vector4 m_lookPoint{0.0f, 0.0f, 0.0f, 1.0f};
    /// The flag the actor is handed at spawn and keeps with each step; nothing gives it a meaning
    /// yet, so nothing reads it.
    bool m_actorFlag = false;
};

/// The speeds of a character on foot, metres per second, and the speed of a movement type (1 the
/// fourth speed, 2 walk, 3 run, 4 sprint, others 0).
struct CharacterSpeeds
{
    static constexpr float kWalk = 1.938f;
    static constexpr float kRun = 4.8f;
    static constexpr float kSprint = 7.5f;
    static constexpr float kFourth = 4.8f;

    static float OfType(int32_t type)
    {
        switch (type)
        {
        case 1:
            return kFourth;
        case 2:
            return kWalk;
        case 3:
            return kRun;
        case 4:
            return kSprint;
        default:
            return 0.0f;
        }
    }
};
