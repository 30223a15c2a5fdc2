#pragma once

#include "control/player/HumanPlayer.h"

class Character;
class DemoVehicleSpawner;
class VehicleBody;

/// Until missions place the player actor, the demo's: once the demo spawner has put the player's
/// car out, it spawns the player's character at the car's wheel through the character manager (the
/// player's list, the roster's player type, seated, full health, no weapon) and makes the human
/// player with its controller for that character, so the car drives from the player's input.
/// Everything goes again before the car is given back.
class DemoPlayerPlacer final : public PlayerActor
{
public:
    explicit DemoPlayerPlacer(const DemoVehicleSpawner& vehicles) : m_vehicles(vehicles) {}
    ~DemoPlayerPlacer() override { Release(); }
    DemoPlayerPlacer(const DemoPlayerPlacer&) = delete;
    DemoPlayerPlacer& operator=(const DemoPlayerPlacer&) = delete;

    /// One world step, after the spawner's: places the player once the car is out.
    void Update();
    /// Deletes the player and gives the character back to the manager.
    void Release();

    HumanPlayer* GetPlayer() const { return m_player; }
    CharacterInterface* GetCharacter() override;
    const PositionedObject& GetPlace() const override;

private:
    const DemoVehicleSpawner& m_vehicles;
    VehicleBody* m_car = nullptr;
    Character* m_character = nullptr;
    HumanPlayer* m_player = nullptr;
    bool m_reservedControllers = false;
};
