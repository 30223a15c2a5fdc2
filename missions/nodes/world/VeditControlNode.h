#pragma once

// MNTYPE_VEDIT_CONTROL: the garage's vehicle editor from a mission. "Activity" 3 opens the editor
// and waits until it is left; 4-7 set the game flow's garage switches; 8 and 9 take features away
// and give them all back; 10 stores a vehicle in the garage (and saves); 11 opens the teleport
// screen.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class VeditControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 279;
    static constexpr int32_t kCheckInterval = 30;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

private:
    /// Activity 10: failure when the vehicle is stored already or no slot is free.
    int32_t StoreVehicle() const;

    int32_t m_activity = 0;
    int32_t m_garage = 0;
    uint32_t m_editFlags = 0;
    int32_t m_vehicleType = -1;
};
