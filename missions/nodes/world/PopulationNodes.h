#pragma once

// The nodes that shape the city's population: how much active and parked traffic, how many
// pedestrians and how much litter there are, and the models they are drawn from.
#include "missions/graph/MissionNode.h"
#include "missions/nodes/world/WorldNodeSupport.h"

#include <cstdint>

/// The population channels of the game world.
enum EPopulationChannel : int32_t
{
    EPopulationChannel_ActiveTraffic = 0,
    EPopulationChannel_ParkedTraffic = 1,
    EPopulationChannel_Pedestrians = 2,
};

/// MNTYPE_CIVILIAN_TRAFFIC_CONTROL: the traffic channels' multipliers, the litter density and, with
/// a model list, the ambient vehicle set.
class CivilianTrafficControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 274;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    const DensityList& GetModels() const { return m_models; }

private:
    DensityList m_models;
    float m_active = 2.0f;
    float m_parked = 2.0f;
    float m_litter = 0.0f;
};

/// MNTYPE_CIVILIAN_TRAFFIC_OVERRIDE: the traffic channels' density factors.
class CivilianTrafficOverrideNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 275;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    float m_active = 1.0f;
    float m_parked = 1.0f;
};

/// MNTYPE_CIVILIAN_VEHICLE_TYPE_CONTROL: "Activity" 1 withholds a model from traffic, 2 releases it.
class CivilianVehicleTypeControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 285;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_model = -1;
    int32_t m_activity = 0;
};

/// MNTYPE_PEDESTRIAN_DENSITY_CONTROL: the ambient character set, the roster's pedestrian model
/// weights and the pedestrian channel's multiplier.
class PedestrianDensityControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 276;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    const DensityList& GetModels() const { return m_models; }

private:
    DensityList m_models;
    float m_density = 0.0f;
};

/// MNTYPE_PEDESTRIAN_DENSITY_OVERRIDE: the pedestrian channel's density factor.
class PedestrianDensityOverrideNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 281;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    float m_density = 1.0f;
};
