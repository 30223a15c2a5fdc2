#pragma once

// MNTYPE_AI_STOP: halts the vehicle AI's pilot of a character (success), or fails when the
// character is dead or missing; it finishes at once either way.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

class AiStopNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 216;
    static constexpr int kPool = EObjectPool_MissionNodesA;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    EntityInstance* m_character = nullptr;
};
