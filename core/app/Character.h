#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class Character;
class VehicleBody;
class Weapon;

/// Hears the events a character reports to its controller (the ride controllers post them as the
/// character gets into and out of vehicles).
class CharacterListener
{
public:
    virtual ~CharacterListener() = default;
    /// `event`: 0 a vehicle is linked, 2 leaving the vehicle began, 3 a door or seat changed,
    /// 4 seated at the wheel, 5 back on foot.
    virtual void OnCharacterEvent(int32_t event, int32_t seat, int32_t value, Character* character) = 0;
};

/// The character that a player or an AI controls, as the world, the vehicles and the player's
/// controller reach it. Until the characters' own code lands, a character is alive, on foot, out of
/// every vehicle and stands still at the origin; the operations that change it change nothing.
class Character
{
public:
    /// The states GetState answers.
    enum EState : int32_t
    {
        EState_Standing = 0,
        EState_OnFoot = 1,
        EState_Seated = 4,
        EState_MovementOnlyA = 6,
        EState_MovementOnlyB = 7,
    };

    virtual ~Character() = default;
    /// Health, clamped to [0, 1.5].
    virtual void SetHealth(float) {}
    virtual float GetHealth() const { return 1.0f; }
    /// Dead: its health is exactly 0.
    virtual bool IsDead() const { return false; }
    /// The character the player controls.
    virtual bool IsPlayerCharacter() const { return false; }
    /// Raised by the ride controllers while the character is out of play in a vehicle.
    virtual bool GetRideFlag() const { return false; }
    /// The vehicle seat the character sits in, or -1.
    virtual int32_t GetSeat() const { return -1; }

    // --- State and place ---------------------------------------------------------------------
    virtual int32_t GetState() const { return EState_OnFoot; }
    /// The character's list (0-5) and type among the character types.
    virtual int32_t GetList() const { return 0; }
    virtual int32_t GetCharacterType() const { return 0; }
    /// Metres per second: on foot its own, in a vehicle the vehicle's.
    virtual float GetSpeed() const { return 0.0f; }
    /// The slowest speed below which the character may leave a moving vehicle.
    virtual float GetSpeedConstantA() const { return 0.5f; }
    virtual void GetPosition(Vector4& out) const { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    /// Rows 0-2 the axes, row 3 the position.
    virtual void GetMatrix(Matrix44& out) const { out = Matrix44::Identity(); }
    virtual void SetMatrix(const Matrix44& /*matrix*/) {}
    /// Puts the character back in play at the position with the given health, list and type.
    virtual void PlaceAt(const Vector4& /*position*/, float /*health*/, int32_t /*list*/, int32_t /*type*/) {}
    /// The fastest turn of its facing, radians per step.
    virtual void SetTurnLimit(float /*radiansPerStep*/) {}
    /// Turns the facing towards the heading (radians about the vertical axis).
    virtual void StepTurn(float /*heading*/) {}

    // --- Vehicles ------------------------------------------------------------------------------
    /// The vehicle the character sits in, or null.
    virtual VehicleBody* GetCurrentVehicle() const { return nullptr; }
    /// The vehicle the character is getting into or out of, or null.
    virtual VehicleBody* GetLinkedVehicle() const { return nullptr; }
    /// Standing at a seat point rather than sitting at the wheel.
    virtual bool IsOnSeatPoint() const { return false; }
    /// On foot: whether a vehicle transition under way may still be given up (the place is safe).
    virtual bool CanAbortVehicleTransition() const { return true; }
    /// A vehicle action: (0, 0, 0) leaves the vehicle.
    virtual void RequestVehicleAction(int32_t /*action*/, int32_t /*a*/, int32_t /*b*/) {}
    /// Tells the rider of a motorbike what happened to the ride: (4, 0, 0) thrown off, or (4, 1, side)
    /// thrown by a sideways slip (side: 1 when the slip was toward the bike's right).
    virtual void OnRideEvent(int32_t /*event*/, int32_t /*a*/, int32_t /*b*/) {}
    /// The harm a vehicle's crash or wreck does to the character in it (its own rules scale and
    /// apply the amount). Least: no harm.
    virtual void TakeVehicleHarm(float /*amount*/, VehicleBody* /*vehicle*/) {}
    /// The character's state word: a vehicle harms its occupants in an impact only while the
    /// occupant at the wheel answers 0.
    virtual int32_t GetStateWord() const { return 0; }

    // --- Weapons -------------------------------------------------------------------------------
    virtual bool IsFiring() const { return false; }
    /// The weapon in the character's hands, or null.
    virtual Weapon* GetHeldWeapon() const { return nullptr; }
    virtual bool GetWeaponsAllowed() const { return true; }
    virtual void SetWeaponsAllowed(bool /*allowed*/) {}
    virtual void ReleaseAim(int32_t /*argument*/, int32_t /*mode*/) {}

    // --- Listeners -------------------------------------------------------------------------
    /// The one listener that hears the character's events (null: none).
    virtual void SetListener(CharacterListener* /*listener*/) {}
    virtual CharacterListener* GetListener() const { return nullptr; }

    // --- What the camera asks ------------------------------------------------------------------
    /// Its eye point at a fraction of the step (w 1).
    virtual Vector4 GetEyePointAt(float /*alpha*/) const { return Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    /// Its centre point (w 1).
    virtual Vector4 GetCentrePoint() const { return Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    /// The ride-mode query of the dying full-body modes.
    virtual bool IsDying() const { return false; }
    /// Set when a ride controller plays the death-in-seat clip.
    virtual bool GetRideDeathFlag() const { return false; }
    /// The two ride-mode queries of aiming from the seat.
    virtual bool IsAimingFromSeat() const { return false; }
    virtual bool IsAimingFromSeatAlt() const { return false; }
};
