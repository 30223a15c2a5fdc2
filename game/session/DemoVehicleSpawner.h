#pragma once

#include "core/maths/Vector4.h"
#include "game/session/DemoTruckPair.h"
#include "vehicles/system/VehicleSystem.h"

#include <cstddef>
#include <cstdint>

class TrafficAgent;
class VehicleBody;

/// Until missions place vehicles, the demo's vehicles: the player's car of the level's era at the
/// level's start, facing west along the road, a parked car at the kerb beside it and the tank a
/// little further east, all snapped to the ground. The parked car's and the tank's models are
/// asked of the spooler, pinned, as play is made, so that the loading screen before play waits for
/// them; each vehicle is spawned on the first world step that has its model and is given back
/// before the physics world goes. A vehicle the vehicle system releases elsewhere is forgotten,
/// no longer offered for entry and not spawned again.
class DemoVehicleSpawner final : private VehicleRemovalListener
{
public:
    /// The parked car's model.
    static constexpr uint16_t kParkedModel = 12;
    /// The ambient traffic's two models, asked for like the parked car's.
    static constexpr uint16_t kTrafficModels[2] = {13, 14};
    /// Where the parked car stands from the level's start: across the lane, a little ahead.
    static constexpr float kParkedOffsetX = 4.0f;
    static constexpr float kParkedOffsetZ = 8.0f;
    /// The motorbike on its stand: across the lane on the other side, beside the parked car.
    static constexpr uint16_t kBikeModel = 20;
    static constexpr float kBikeOffsetX = -4.0f;
    static constexpr float kBikeOffsetZ = 8.0f;

    /// The tank: its model and where it stands from the level's start, facing north like the
    /// parked car.
    static constexpr uint16_t kTankModel = 23;
    static constexpr float kTankOffsetX = 24.0f;
    static constexpr float kTankOffsetZ = 8.0f;

    /// The row of cars parked on the inner kerb, facing west like the lane beside them: parked
    /// traffic (virtual, drawn by the traffic), made again whenever its place is within the
    /// traffic's reach of the viewer. Their distances (metres) west of the level's start, one for
    /// each detail mode with the default thresholds as the fixed camera sees them, and how far north
    /// of the start's line they stand: on the kerb, beside the other demo vehicles, each clear of the
    /// lamp posts and bins along that kerb (the nearest post stands 24 m west of the start).
    static constexpr float kRowDistances[4] = {21.0f, 80.0f, 130.0f, 200.0f};
    static constexpr size_t kRowCount = sizeof(kRowDistances) / sizeof(kRowDistances[0]);
    static constexpr float kRowOffsetZ = 8.0f;


    /// Asks for the parked car's model.
    DemoVehicleSpawner();
    ~DemoVehicleSpawner() override { ReleaseAll(); }
    DemoVehicleSpawner(const DemoVehicleSpawner&) = delete;
    DemoVehicleSpawner& operator=(const DemoVehicleSpawner&) = delete;

    /// One world step, before the world updates: spawns each car whose model is held and which is
    /// not out yet.
    void Update();
    /// Gives both cars back to the vehicle system and the parked car's model to the spooler.
    void ReleaseAll();

    VehicleBody* GetPlayerCar() const { return m_playerCar; }
    VehicleBody* GetParkedCar() const { return m_parkedCar; }
    VehicleBody* GetBike() const { return m_bike; }
    const DemoTruckPair& GetTruckPair() const { return m_truckPair; }
    VehicleBody* GetTank() const { return m_tank; }
    /// The parked row's car n: the traffic agent standing at its place (null while none does).
    static const TrafficAgent* FindRowAgent(size_t n);
    static Vector4 RowPosition(size_t n);
    /// The player's car model of the current level's era.
    static uint16_t PlayerModel();
    /// The level's start and the parked car's place.
    static Vector4 StartPosition();
    static Vector4 ParkedPosition();
    static Vector4 BikePosition();
    static Vector4 TankPosition();

private:
    enum EHeld : uint32_t
    {
        EHeld_PlayerCar,
        EHeld_ParkedCar,
        EHeld_Bike,
        EHeld_Tank
    };
    /// Asks the vehicle system to say when the held vehicle goes.
    VehicleBody* Watch(VehicleBody* vehicle, EHeld held);
    VehicleBody** Slot(uint32_t held);
    bool IsGone(EHeld held) const { return (m_goneMask & (1u << held)) != 0; }
    void OnVehicleRemoved(uint32_t key) override;
    VehicleBody* Spawn(uint16_t model, const Vector4& position, float heading);
    /// The tank is made with its tank body: the switch is on only around the spawn.
    VehicleBody* SpawnTank();
    /// Offers the player's car, the parked car and the bike for entry among the missions' vehicles.
    void OfferForEntry();
    /// Gives the effect stand-ins the parked car's quad models and parks the row's cars that are
    /// missing within reach of the viewer.
    void PlaceRow();

    VehicleBody* m_playerCar = nullptr;
    VehicleBody* m_parkedCar = nullptr;
    VehicleBody* m_bike = nullptr;
    bool m_requestedParked = false;
    bool m_requestedBike = false;
    VehicleBody* m_tank = nullptr;
    bool m_requestedTank = false;
    bool m_requestedTraffic = false;
    /// The held vehicles released elsewhere, by EHeld bit.
    uint32_t m_goneMask = 0;
    DemoTruckPair m_truckPair;
};
