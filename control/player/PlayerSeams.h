#pragma once

#include "core/app/seams/PlayerProfileAccess.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
class Weapon;

// What the player's controller reaches outside the player: the profile, the world around the
// player and the vehicle it drives. Each is an interface with
// the least behaviour the game has until the owning code lands; the running game uses the
// defaults, tests install their own.

/// The world around the player: ground, places to put it back at, the camera and its fade, the
/// time of day and the player's sounds.
class PlayerWorldAccess
{
public:
    /// The entity class of the places a fallen player is put back at.
    static constexpr uint32_t kRecoveryEntityClass = 10;

    virtual ~PlayerWorldAccess() = default;
    /// The ground height at the position's x and z (the static world's ground query); -500 when
    /// there is none.
    virtual float GroundHeightAt(const Vector4& position);
    /// The position of the nearest entity of the class within the radius of the centre, from the
    /// active entity set (streamed records and active instances); false when none.
    virtual bool FindNearestEntity(uint32_t entityClass, const Vector4& centre, float radius, Vector4& out);
    /// A world-step black fade from full over the seconds, clearing the other camera effects.
    virtual void StartBlackFade(float seconds);
    /// The current camera starts afresh behind its target.
    virtual void ResetCamera();
    /// The first cue of the character's sound bank, at the character. Least: silent until the
    /// characters' sound banks come.
    virtual void PlayRecoveryCue(CharacterInterface& /*character*/) {}
    virtual bool IsNightTime();
    /// How much light the night leaves (the lamps go on below a threshold).
    virtual float GetNightTimeLighting();

    static PlayerWorldAccess& Get();
    static void Install(PlayerWorldAccess* access);
};

/// The operations of the vehicle the player drives that belong to the vehicle's own later code.
class PlayerVehicleAccess
{
public:
    /// What the player tells a vehicle's occupant interface.
    static constexpr int32_t kTookTheWheel = 1;
    static constexpr int32_t kLeftTheWheel = 4;

    virtual ~PlayerVehicleAccess() = default;
    /// Taking the wheel starts the engine; leaving it changes nothing more.
    virtual void SetOccupantState(VehicleBody& vehicle, int32_t value);
    /// The dynamics' flag under which the player's position does not count as safe (airborne,
    /// rolling). Least: never.
    virtual bool IsPositionUnsafe(VehicleBody& /*vehicle*/) { return false; }
    /// The vehicle is put back with its driver after a fall through the ground. Least: the driver
    /// placing it is all there is.
    virtual void PutBack(VehicleBody& /*vehicle*/) {}
    /// One of the lamps 50, 51, 78, 79 on or off.
    virtual void SetLamp(VehicleBody& vehicle, int32_t lamp, bool on);

    static PlayerVehicleAccess& Get();
    static void Install(PlayerVehicleAccess* access);
};
