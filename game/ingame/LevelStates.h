#pragma once

#include "core/app/flow/GameState.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/levels/VehicleSelector.h"

#include <cstdint>

class SpoolableResourceManager;

/// Loads the level (service 144): shows the loading screen, starts the level loader and, once its
/// files are done and the spooler is idle, asks for the next state.
class LevelLoadState final : public GameState
{
public:
    void Enter() override;
    void Update() override;
    void Exit() override;

private:
    bool m_startPending = false;
};

/// Prepares the player's character and vehicle (service 145): makes the vehicle system, sets the
/// era and the player's model, requests the player model, the era's second character model and its
/// vehicle, and asks for the next state once they are loaded and the level has settled.
class LevelStartState final : public GameState
{
public:
    /// The first-entry marker after the first Enter.
    static constexpr int kEnteredMarker = 89;
    /// The models of each era: the player (without override), a second character and a vehicle.
    static constexpr uint16_t kPlayerModelNow = 4;
    static constexpr uint16_t kPlayerModelThen = 29;
    static constexpr uint16_t kSecondCharacterNow = 88;
    static constexpr uint16_t kSecondCharacterThen = 56;
    static constexpr uint16_t kVehicleNow = VehicleSelector::kEraModelNow;
    static constexpr uint16_t kVehicleThen = VehicleSelector::kEraModelThen;

    void Enter() override;
    void Update() override;
    void Exit() override;

    /// The level's own mission ("BaseLifeEvent") and where it is asked for, the level's start;
    /// false when the level names none.
    static bool GetBaseMission(uint16_t& id, SpoolPosition& position);

    /// The player's starting vehicle: the developer menu's choice when the vehicle package lists
    /// it, else the era's.
    static uint16_t StartingVehicle(bool now);

private:
    void RequestBaseMission(SpoolableResourceManager* spooler);
    bool BaseMissionLoaded(const SpoolableResourceManager& spooler) const;

    int m_firstEntry = -1;
    bool m_baseMissionPending = false;
    bool m_baseMissionRequested = false;
    uint16_t m_baseMission = 0;
    bool m_started = false;
    uint16_t m_playerModel = 0;
    uint16_t m_secondCharacter = 0;
    uint16_t m_vehicle = 0;
};
