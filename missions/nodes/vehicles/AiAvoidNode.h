#pragma once

// MNTYPE_AI_AVOID: the vehicle AI's pilot of the "Chaser" keeps away from the "Anti-Target" with
// the node's strength and range, for as long as the node runs. The node holds one reference on
// the shared pilot and one on the avoid target from its start to its stop; a second avoid node on
// the same pair keeps the target until its own stop.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class AiPilot;
class EntityInstance;
template <class Ref>
class AiBehaviourTarget;
struct AiTargetRef;
using AiAvoidTarget = AiBehaviourTarget<AiTargetRef>;

class AiAvoidNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 211;
    static constexpr int kPool = EObjectPool_MissionNodesA;
    static constexpr int32_t kCheckTicks = 120;

    ~AiAvoidNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    int32_t Poll() override { return kCheckTicks; }
    void OnStop() override;

    AiPilot* GetPilot() const { return m_pilot; }
    AiAvoidTarget* GetAvoidTarget() const { return m_target; }

private:
    EntityInstance* m_chaser = nullptr;
    EntityInstance* m_avoided = nullptr;
    float m_strength = 0.0f;
    float m_range = 0.0f;
    AiPilot* m_pilot = nullptr;
    AiAvoidTarget* m_target = nullptr;
};
