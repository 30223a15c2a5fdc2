#pragma once

// MNTYPE_AI_GOTO: the vehicle AI drives the "Chaser" to the "Target" on the chaser's shared pilot;
// success once it is within the trigger radius or the AI reports it arrived, failure when the pilot
// cannot act. The driving mode the chaser's vehicle had at the start is given back at the stop.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"

#include <cstdint>


class AiGotoNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 214;
    static constexpr int kPool = EObjectPool_MissionNodesA;
    /// Ticks between the checks of the arrival.
    static constexpr int32_t kCheckTicks = 60;
    /// "Flags" bit 16 sets this trigger radius whatever "Trigger Radius" says.
    static constexpr uint32_t kNearFlag = 1u << 16;
    static constexpr float kNearRadius = 9.0f;

    /// Gives back what the node holds while it is registered.
    ~AiGotoNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    int32_t Poll() override;
    void OnStop() override;

    float GetTriggerRadius() const;
    AiPilot* GetPilot() const { return m_pilot; }

private:
    VehicleBody* ChaserVehicle() const;
    void Release();

    EntityInstance* m_chaser = nullptr;
    EntityInstance* m_target = nullptr;
    PilotSettings m_settings;
    float m_triggerRadius = 0.0f;
    AiPilot* m_pilot = nullptr;
    AiChaseTarget* m_chase = nullptr;
    int32_t m_savedMode = 0;
    bool m_modeSaved = false;
};
