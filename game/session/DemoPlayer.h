#pragma once

#include "control/player/HumanPlayer.h"
#include "core/app/Character.h"

class DemoVehicleSpawner;
class VehicleBody;

/// Until the characters land, the driver the demo puts at the wheel of the player's car: seated
/// (state 4), with the car's place and speed, health 1 and no weapon. Moving it (a respawn, a
/// teleport, a recovery) moves the car, at rest.
class DemoPlayerDriver final : public Character
{
public:
    explicit DemoPlayerDriver(VehicleBody& car) : m_car(car) {}

    void SetHealth(float health) override;
    float GetHealth() const override { return m_health; }
    bool IsDead() const override { return m_health == 0.0f; }
    bool IsPlayerCharacter() const override { return true; }
    int32_t GetState() const override { return EState_Seated; }
    float GetSpeed() const override;
    void GetPosition(Vector4& out) const override;
    void GetMatrix(Matrix44& out) const override;
    void SetMatrix(const Matrix44& matrix) override;
    void PlaceAt(const Vector4& position, float health, int32_t list, int32_t type) override;
    VehicleBody* GetCurrentVehicle() const override { return &m_car; }
    /// The driver's eyes, above the car's origin.
    Vector4 GetEyePointAt(float alpha) const override;
    bool GetWeaponsAllowed() const override { return false; }
    void SetListener(CharacterListener* listener) override { m_listener = listener; }
    CharacterListener* GetListener() const override { return m_listener; }

private:
    VehicleBody& m_car;
    float m_health = 1.0f;
    CharacterListener* m_listener = nullptr;
};

/// Until missions place the player actor, the demo's: once the demo spawner has put the player's
/// car out, it seats a stand-in driver at its wheel and makes the human player with its controller
/// for that driver, so the car drives from the player's input. Everything goes again before the
/// car is given back.
class DemoPlayerPlacer final : public PlayerActor
{
public:
    explicit DemoPlayerPlacer(const DemoVehicleSpawner& vehicles) : m_vehicles(vehicles) {}
    ~DemoPlayerPlacer() override { Release(); }
    DemoPlayerPlacer(const DemoPlayerPlacer&) = delete;
    DemoPlayerPlacer& operator=(const DemoPlayerPlacer&) = delete;

    /// One world step, after the spawner's: places the player once the car is out.
    void Update();
    /// Deletes the player and gets the driver out of the car.
    void Release();

    HumanPlayer* GetPlayer() const { return m_player; }
    Character* GetCharacter() override;
    const PositionedObject& GetPlace() const override;

private:
    const DemoVehicleSpawner& m_vehicles;
    VehicleBody* m_car = nullptr;
    DemoPlayerDriver* m_driver = nullptr;
    HumanPlayer* m_player = nullptr;
    bool m_reservedControllers = false;
};
