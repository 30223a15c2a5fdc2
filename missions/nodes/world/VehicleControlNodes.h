#pragma once

// The nodes that command a vehicle and its parts: hold it or let it drive, reset it, offer it for
// entry or not, its glass, lamps, body flags and switch, and the swing and flags of a door or lid.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;
class MissionVehicle;
class VehicleBody;

/// The vehicle a node commands: a mission's vehicle, or a plain body (also when the vehicle is the
/// player's and no mission vehicle of this mission holds it).
struct CommandedVehicle
{
    MissionVehicle* m_mission = nullptr;
    VehicleBody* m_body = nullptr;
};

/// MNTYPE_VEHICLE_CONTROL: one command ("Activity" 1-16) to the "Vehicle" actor's vehicle, or with
/// "Flags" bit 4 to the player's. Always succeeds.
class VehicleControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 250;
    static constexpr uint32_t kPlayerVehicleFlag = 1u << 4;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    void CommandMissionVehicle(MissionVehicle& vehicle) const;
    void CommandBody(VehicleBody& body) const;

    EntityInstance* m_vehicle = nullptr;
    int32_t m_activity = 0;
    uint32_t m_flags = 0;
};

/// MNTYPE_VEHICLE_PART_CONTROL: "Part" 3 (part 5) or 4 (part 54, with 55) of the "Vehicle" actor's
/// body: "Activity" 1 swings it from "Start Angle" to "End Angle" over "Time", 2 and 3 send the
/// part messages 35 and 36. Always succeeds.
class VehiclePartControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 264;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The body part a "Part" value names, or -1.
    static int32_t PartOf(int32_t partKey);

private:
    EntityInstance* m_vehicle = nullptr;
    int32_t m_part = -1;
    int32_t m_activity = 0;
    float m_time = 0.0f;
    float m_startAngle = 0.0f;
    float m_endAngle = 0.0f;
};

/// The vehicle the instance stands for, or with `playersVehicle` the one the player is in: a
/// mission vehicle of the mission holding that body when there is one.
CommandedVehicle FindCommandedVehicle(EntityInstance* instance, bool playersVehicle, MissionInstance* mission);
