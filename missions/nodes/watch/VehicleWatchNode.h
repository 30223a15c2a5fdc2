#pragma once

// The watch of a vehicle's damage, speed, felony, wheels and ground contact ("WatchOver"), compared
// every tick: the "Vehicle" actor's vehicle, or with "Flags" bit 4 whatever vehicle the player is in
// at each comparison. No vehicle is false.
#include "missions/graph/WatchNode.h"

#include <cstdint>

class EntityInstance;
class VehicleBody;

class VehicleWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 242;
    /// "Flags" bit 4: watch the player's current vehicle.
    static constexpr uint32_t kPlayerVehicleFlag = 1u << 4;
    /// A wheel whose ground value is below this has no ground under it.
    static constexpr float kGroundContact = 0.001f;

    enum EWatchOver : int32_t
    {
        EWatchOver_DamageAtLeast = 1,
        EWatchOver_Wrecked = 2,
        EWatchOver_SpeedBelow = 3,
        EWatchOver_FelonyAbove = 4,
        EWatchOver_FirstWheelFlag = 5,
        EWatchOver_SecondWheelFlag = 6,
        EWatchOver_Destroyed = 7,
        EWatchOver_MarkedModel = 9,
        EWatchOver_OffTheGround = 10,
        EWatchOver_BodySpeedAtLeast = 11,
        EWatchOver_OnePassenger = 12,
    };

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

    /// Whether the wheels "Wheel Type" selects hold their flag: 1 wheels 2, 0, 3 and 1 all; 2 any of
    /// them; 3 wheel 2; 4 wheel 0; 5 wheel 3; 6 wheel 1; other values false.
    static bool WheelTypeHolds(int32_t wheelType, const bool (&flags)[4]);
    /// The vehicle this comparison reads, or null.
    VehicleBody* WatchedVehicle() const;
    /// The bit of a model record's flags (bit 7 of the record's third byte) that marks the model as
    /// not a stock one.
    static constexpr uint16_t kMarkedModelFlag = 0x80;
    /// Whether the vehicle's model record in the model table carries kMarkedModelFlag (false
    /// without a definition, a table or a record).
    static bool IsModelMarked(const VehicleBody& vehicle);

protected:
    bool Evaluate() override;

private:
    bool Holds(VehicleBody& vehicle) const;

    EntityInstance* m_vehicle = nullptr;
    int32_t m_watchOver = 0;
    float m_value = 0.0f;
    int32_t m_wheelType = 0;
};
