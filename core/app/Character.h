#pragma once

/// The character that a player or an AI controls, as the world, the vehicles and the game reach
/// it. Until the characters' own code lands, a character is alive and out of no vehicle.
class Character
{
public:
    virtual ~Character() = default;
    /// Health, clamped to [0, 1.5].
    virtual void SetHealth(float) {}
    /// Dead: its health is exactly 0.
    virtual bool IsDead() const { return false; }
    /// The character the player controls.
    virtual bool IsPlayerCharacter() const { return false; }
    /// Raised by the ride controllers while the character is out of play in a vehicle.
    virtual bool GetRideFlag() const { return false; }
};
