#pragma once

// The nodes that shape the police and the goon gangs: how many vehicles a group sends and how hard
// they ram, halting and resuming the police's vehicles, and the felony of an offender.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

/// MNTYPE_COP_CONTROL: "Activity" 1 sets the police group's maximum vehicles and AI factor, 2 halts
/// the police's vehicles, 3 resumes them.
class CopControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 273;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The vehicle count "Max Chasers" gives: a negative value counts as its magnitude.
    static uint32_t ChaserCount(int32_t maxChasers);

private:
    int32_t m_maxChasers = 0;
    float m_softness = 0.0f;
    int32_t m_activity = 0;
};

/// MNTYPE_GOON_VEHICLE_CONTROL: the goons' group settings and the models and weapons they use.
class GoonVehicleControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 280;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_maxChasers = 0;
    int32_t m_vehicleType = -1;
    int32_t m_characterTypes[2] = {-1, -1};
    float m_softness = 0.0f;
    int32_t m_weapons[2] = {0, 0};
};

/// MNTYPE_FELONY_CONTROL: changes an offender's felony on a channel, or with "Flags" bit 4 for an
/// actor without a felony record, the felony of the vehicle the player sits in.
class FelonyControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 252;
    static constexpr uint32_t kPlayerVehicleFlag = 1u << 4;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    void ChangeOffender(class OffenderInterface& offender) const;
    void ChangePlayerVehicle() const;

    EntityInstance* m_actor = nullptr;
    int32_t m_channel = 0;
    int32_t m_activity = 0;
    float m_value = 0.0f;
    uint32_t m_flags = 0;
};
