#pragma once

// The nodes that clear the streets: traffic, held mission objects and police vehicles in a volume
// (or everywhere), and pedestrians in a volume (or all of them).
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

/// MNTYPE_DESTROY_CIVILIAN_TRAFFIC: "Activity" 2 spares the police, 3 spares the traffic.
class DestroyCivilianTrafficNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 282;
    static constexpr uint32_t kMaxAgents = 128;
    static constexpr uint32_t kMaxPoliceRecords = 5;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    void ClearVolume(const class PositionedObject& volume) const;
    void ClearEverywhere() const;

    EntityInstance* m_volume = nullptr;
    int32_t m_activity = 0;
};

/// MNTYPE_DESTROY_PEDESTRIANS: releases the pedestrians within the volume's radius, or all of them.
class DestroyPedestriansNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 283;
    static constexpr uint32_t kMaxPedestrians = 128;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    EntityInstance* m_volume = nullptr;
};
