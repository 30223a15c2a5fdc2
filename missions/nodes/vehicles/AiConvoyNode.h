#pragma once

// MNTYPE_AI_CONVOY: up to five chasers drive in a line under the vehicle AI: the first toward the
// "Target", each further one after the chaser before it at one and a half times the speed, so that
// the line closes up. Success once the first chaser is within the trigger radius of the target.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"
#include "missions/nodes/vehicles/VehicleNodeSupport.h"

#include <cstdint>

class AiConvoyNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 213;
    static constexpr int kPool = EObjectPool_MissionNodesB;
    static constexpr int32_t kMostChasers = 5;
    /// The followers' speed against the leader's.
    static constexpr float kFollowerSpeedFactor = 1.5f;
    static constexpr uint32_t kNearFlag = 1u << 16;
    static constexpr float kNearRadius = 9.0f;

    /// Gives back what the node holds while it is registered.
    ~AiConvoyNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    int32_t Poll() override;
    void OnStop() override;

    /// The pilot of the n-th chaser found, while the node holds it.
    AiPilot* GetPilot(int32_t n) const { return n >= 0 && n < kMostChasers ? m_pairs[n].m_pilot : nullptr; }
    float GetSpeed() const { return m_settings.m_speed; }

private:
    struct Pair
    {
        AiPilot* m_pilot = nullptr;
        AiChaseTarget* m_target = nullptr;
    };

    void Release();

    EntityInstance* m_chasers[kMostChasers] = {};
    int32_t m_chaserCount = 0;
    EntityInstance* m_target = nullptr;
    PilotSettings m_settings;
    float m_triggerRadius = 0.0f;
    Pair m_pairs[kMostChasers];
    bool m_holding = false;
};
