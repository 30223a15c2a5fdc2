#pragma once

#include "world/seams/SimulationSeams.h"

#include <cstdint>

class CharacterInterface;
class PlayerController;

/// What owns the player object (the player actor a mission places): the player's character, and
/// the place the player is at.
class PlayerActor
{
public:
    virtual ~PlayerActor() = default;
    virtual CharacterInterface* GetCharacter() = 0;
    virtual const PositionedObject& GetPlace() const = 0;
};

/// The human player (object type 294): a world object with the player actor as its owner, whose
/// place it answers, and the player's controller, which it steps once per world step while control
/// is enabled. It registers itself with the game world as the player.
class HumanPlayer final : public PlayerObject
{
public:
    /// The reward that raises the reward factor.
    static constexpr int32_t kRewardFactorReward = 13;
    static constexpr float kRaisedRewardFactor = 1.5f;

    HumanPlayer() = default;
    /// The game world forgets the player, the controller is deleted, the hazard entry removed.
    ~HumanPlayer() override;
    HumanPlayer(const HumanPlayer&) = delete;
    HumanPlayer& operator=(const HumanPlayer&) = delete;

    // The owner's place.
    void GetPosition(Vector4& out) const override;
    void GetMatrix(Matrix44& out) const override;
    float GetHeading() const override;
    float GetSpeed() const override;
    void GetVelocity(Vector4& out) const override;
    float GetWidth() const override;
    float GetLength() const override;
    float GetHeight() const override;

    /// The controller's step, while control is enabled.
    void Update() override;
    PlayerLookState GetLookState() const override;
    const Weapon* GetCurrentWeapon() const override;
    PlayerWeaponStore* GetWeaponStore() override;
    CharacterInterface* GetCharacter() override;
    /// Moves the character to the matrix (a respawn, a teleport).
    void SetMatrix(const Matrix44& matrix) override;
    /// The controller's recovery puts the player back near its last safe place.
    void RequestRecovery() override;
    /// Moves the character to the position, keeping its axes.
    void PlaceAt(const Vector4& position);
    PlayerActor* GetOwner() const { return m_owner; }
    PlayerController* GetController() const { return m_controller; }
    bool IsControlEnabled() const override { return m_controlEnabled != 0; }
    /// Takes the owner, registers as a hazard, makes the controller for the owner's character and
    /// becomes the game world's player, with control enabled.
    void CreateController(PlayerActor* owner);
    void EnableControl() override;
    void DisableControl() override;
    void ResetControllerInput() override;
    float GetRewardFactor() const;

private:
    PlayerActor* m_owner = nullptr;
    PlayerController* m_controller = nullptr;
    uint8_t m_controlEnabled = 0;
    bool m_registered = false;
};
