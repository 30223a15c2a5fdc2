#pragma once

// The nodes that hand a mission vehicle's driving to the vehicle AI for as long as they run: the
// chase of a target, the free wander and the laps of a race track. Each holds one reference on the
// driver's shared pilot (and the chase one on its target) from its start to its stop.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"

#include <cstdint>


/// MNTYPE_AI_CHASE: the "Chaser" chases the "Chase Target" in the way "Pusuit Mode" and "Flags"
/// ask; failure once the pilot cannot act.
class AiChaseNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 212;
    static constexpr int kPool = EObjectPool_MissionNodesA;
    static constexpr int32_t kCheckTicks = 60;
    /// The mission whose chasers' cars keep their streaming areas as they drive off.
    static constexpr int32_t kAreaKeepingMission = 146;

    /// The chase target's flags: 0x04 from "Flags" bit 16, 0x08 from bit 17, and 0x10, 0x20 or
    /// 0x40 for "Pusuit Mode" 2, 3 or 4.
    static uint8_t TargetFlags(uint8_t current, uint32_t flags, int32_t pursuitMode);

    ~AiChaseNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    int32_t Poll() override;
    void OnStop() override;

    AiPilot* GetPilot() const { return m_pilot; }
    AiChaseTarget* GetChaseTarget() const { return m_target; }

private:
    EntityInstance* m_chaser = nullptr;
    EntityInstance* m_chased = nullptr;
    PilotSettings m_settings;
    int32_t m_pursuitMode = 0;
    AiPilot* m_pilot = nullptr;
    AiChaseTarget* m_target = nullptr;
};

/// MNTYPE_AI_WANDER: the "Wanderer" drives freely under the vehicle AI until the node stops.
class AiWanderNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 217;
    static constexpr int kPool = EObjectPool_MissionNodesA;

    ~AiWanderNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    int32_t Poll() override { return kPollInterval; }
    void OnStop() override;

    AiPilot* GetPilot() const { return m_pilot; }

private:
    EntityInstance* m_wanderer = nullptr;
    PilotSettings m_settings;
    AiPilot* m_pilot = nullptr;
};

/// MNTYPE_AI_RACETRACK: the "Character"'s vehicle drives in the race-track mode; failure once the
/// pilot is missing or cannot act.
class AiRaceTrackNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 215;
    static constexpr int kPool = EObjectPool_MissionNodesA;
    static constexpr int32_t kCheckTicks = 120;
    /// The vehicle's driving mode on a race track.
    static constexpr int32_t kRaceTrackMode = 3;

    ~AiRaceTrackNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    int32_t Poll() override;
    void OnStop() override;

    AiPilot* GetPilot() const { return m_pilot; }

private:
    VehicleBody* Vehicle() const;

    EntityInstance* m_character = nullptr;
    PilotSettings m_settings;
    AiPilot* m_pilot = nullptr;
};
