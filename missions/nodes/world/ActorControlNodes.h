#pragma once

// The nodes that switch a mission's actors on and off and change their characters' health.
#include "missions/entities/ActorQueries.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class CharacterInstance;
class EntityInstance;

/// MNTYPE_ACTOR_SET_ENABLE_DISABLE: "Activity" 1 activates every actor of the set, others
/// deactivate them.
class ActorSetEnableDisableNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 253;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    ActorSet m_set;
    int32_t m_activity = 0;
};

/// MNTYPE_DESTROY_ACTORS_IN_VOLUME: deactivates the mission's actors in the world inside the
/// volume, except the player and the vehicle the player is in.
class DestroyActorsInVolumeNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 262;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    EntityInstance* m_volume = nullptr;
};

/// MNTYPE_CHARACTER_HEALTH_CONTROL: "Activity" 1 adds "Value" to the character's health, 2 takes
/// it away, 3 sets it.
class CharacterHealthControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 254;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    CharacterInstance* m_character = nullptr;
    int32_t m_activity = 0;
    float m_value = 0.0f;
};
