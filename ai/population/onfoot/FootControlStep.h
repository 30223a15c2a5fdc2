#pragma once

#include "ai/population/onfoot/ObstacleCylinder.h"
#include "ai/population/onfoot/OnFootSteering.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
class Weapon;
struct TargetRef;

/// The speed of a move kind: kinds 1 to 4 read the character's four speed values, others 0.
float GetCharacterSpeed(const CharacterInterface& character, int32_t moveKind);

/// What the control step hands an AI character on foot for one update.
struct FootControlInput
{
    FootSteerRequest m_steer;
    /// The speed to move at in metres per second; below 0 the move kind's own speed.
    float m_speed = -1.0f;
    /// The heading the character faces now (a turn on the spot starts from it).
    float m_heading = 0.0f;
    /// The weapon drawn while the request faces the goal (the tracked character's own).
    Weapon* m_weapon = nullptr;
    /// The aim target taken when the request engages (none: no aim target).
    TargetRef* m_engageTarget = nullptr;
    /// The seat to board (none: a character in or busy with a vehicle leaves it).
    VehicleBody* m_vehicle = nullptr;
    int32_t m_seat = 0;
    /// Put into the seat at once instead of walking the normal entry.
    bool m_instantEntry = false;
    /// A character entering the front passenger seat of an empty car moves across to the wheel;
    /// one a mission seats there stays in the seat asked for.
    bool m_passengerToWheel = true;
    Vector4 m_lookAt{0.0f, 0.0f, 0.0f, 1.0f};
    /// Whether the character turns its head to the look-at point (else it keeps its own look).
    bool m_look = true;
    const ObstacleCylinder* m_obstacles = nullptr;
    uint32_t m_obstacleCount = 0;
};

/// What the control step did.
struct FootControlResult
{
    static constexpr int32_t kNoObstacle = -1;
    /// The first obstacle cylinder the step was cut at, or -1.
    int32_t m_hitObstacle = kNoObstacle;
    /// The displacement handed to the character this update (after any cut).
    Vector4 m_displacement{0.0f, 0.0f, 0.0f, 0.0f};
    /// The character was given a movement (not standing, not locked, on foot).
    bool m_moved = false;
    /// Its probe before the move met something standing in the way (blocked), with the contact's
    /// horizontal direction away from it; and whether it touched a body.
    bool m_blocked = false;
    bool m_bodyContact = false;
    Vector4 m_contactAway{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Turns a steering request into the character's commands: movement or a turn on the spot, the
/// stance flags, the weapon drawn, fired or put away, the look and aim, the seat to board or the
/// vehicle to leave (the step is cut first at the first obstacle cylinder ahead that it would
/// enter); then, on foot and free, probes round the character (what it walked into pushes it out,
/// a fast heavy body knocks it over) and steps the character, which takes them. The character is
/// stepped here and by no one else.
FootControlResult FootControlStep(CharacterInterface& character, const FootControlInput& input);

/// The weapon part of the control step: with face-goal the input's weapon is drawn when none is
/// held, and a held one fires at the look-at point when the shoot flag is set and the character can
/// aim there; without face-goal a held weapon is put away.
void ApplyFootWeapon(CharacterInterface& character, const FootControlInput& input);

/// The displacement cut at the first cylinder (in order) that lies ahead of it, whose circle of
/// radius + 0.35 holds the end point and that overlaps the character's height `height` (within
/// [bottom − 1.8, top]); answers its index, or -1 with the displacement left alone.
int32_t CutStepAtObstacles(const Vector4& position, float height, Vector4& displacement,
                           const ObstacleCylinder* obstacles, uint32_t count);
