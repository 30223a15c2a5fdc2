#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;

/// The demo's vehicles, which the base mission places: the player's car of the level's era at the
/// level's start facing west along the road, the bike at the kerb beside it, the truck with its
/// trailer behind it and the tank a little further east; the parked car at the kerb between the
/// bike and the truck is Delivery's, placed once Delivery is loaded. Their models and places as the
/// mission data holds them, and look-ups of the bodies the missions' vehicles have in the world
/// (null while a vehicle has none).
class DemoVehicles
{
public:
    /// The level's base mission, and the mission whose car is the parked car.
    static constexpr int32_t kBaseMissionId = 10;
    static constexpr int32_t kDeliveryMissionId = 11;
    static constexpr uint16_t kParkedModel = 12;
    static constexpr uint16_t kBikeModel = 20;
    static constexpr uint16_t kTruckModel = 21;
    static constexpr uint16_t kTrailerModel = 22;
    static constexpr uint16_t kTankModel = 23;
    /// Where each stands from the level's start.
    static constexpr float kParkedOffsetX = 4.0f;
    static constexpr float kParkedOffsetZ = 8.0f;
    static constexpr float kBikeOffsetX = -4.0f;
    static constexpr float kBikeOffsetZ = 8.0f;
    static constexpr float kTruckOffsetX = 12.0f;
    static constexpr float kTruckOffsetZ = 9.0f;
    static constexpr float kTankOffsetX = 24.0f;
    static constexpr float kTankOffsetZ = 8.0f;
    /// How far the trailer's hitch point lies behind the truck's: the reverse that couples them.
    static constexpr float kHitchGap = 1.5f;

    /// The player's car: the player's initial vehicle.
    static VehicleBody* FindPlayerCar();
    static VehicleBody* FindParkedCar() { return FindMissionVehicle(kDeliveryMissionId, kParkedModel); }
    static VehicleBody* FindBike() { return FindBaseMissionVehicle(kBikeModel); }
    static VehicleBody* FindTruck() { return FindBaseMissionVehicle(kTruckModel); }
    static VehicleBody* FindTrailer() { return FindBaseMissionVehicle(kTrailerModel); }
    static VehicleBody* FindTank() { return FindBaseMissionVehicle(kTankModel); }
    /// Whether every one of them stands in the world.
    static bool AreAllOut()
    {
        return FindPlayerCar() != nullptr && FindParkedCar() != nullptr && FindBike() != nullptr &&
               FindTruck() != nullptr && FindTrailer() != nullptr && FindTank() != nullptr;
    }
    /// The body of the base mission's first vehicle of the model.
    static VehicleBody* FindBaseMissionVehicle(uint16_t model) { return FindMissionVehicle(kBaseMissionId, model); }
    /// The body of the active mission's first vehicle of the model.
    static VehicleBody* FindMissionVehicle(int32_t missionId, uint16_t model);

    /// The player's starting car model: the developer menu's choice or the current level's era's car.
    static uint16_t PlayerModel();
    static Vector4 StartPosition();
    static Vector4 ParkedPosition();
    static Vector4 BikePosition();
    static Vector4 TankPosition();
    static Vector4 TruckPosition();
    /// Behind the truck by the two hitch locators and the gap (the truck's model must be held).
    static Vector4 TrailerPosition();
};
