#pragma once

// The logic nodes that look at actors or switch them: the proximity check of two actors, the
// creation (activation) of an actor, and the launch of the garage's vehicle editor.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

/// MNTYPE_PROXIMITY_CHECK: whether two actors are nearer than "Threshold" ("Check Type" 1) or not
/// (2), compared every 10 steps; every key is required, a node missing one stays disabled.
class ProximityCheckNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 170;
    static constexpr int32_t kInterval = 10;
    static constexpr uint32_t kStopOnChange = 1u << 0;
    static constexpr uint32_t kRunAgainFlag = 1u << 1;
    static constexpr uint32_t kReportTrueAtStart = 1u << 2;
    static constexpr uint32_t kReportFalseAtStart = 1u << 3;

    enum EState : int32_t
    {
        EState_Idle = 0,
        EState_Near = 1,
        EState_Far = 2,
        EState_Disabled = 3,
    };

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    EState GetCheckState() const { return m_checkState; }
    /// Whether the two actors are nearer than the threshold now.
    bool IsNear() const;

private:
    /// The check of "Check Type" for near or far.
    bool Holds(bool near) const;

    EntityInstance* m_first = nullptr;
    EntityInstance* m_second = nullptr;
    float m_threshold = 0.0f;
    uint32_t m_flags = 0;
    int32_t m_checkType = 0;
    EState m_checkState = EState_Disabled;
    bool m_lastNear = false;
    bool m_ranBefore = false;
};

/// MNTYPE_ACTOR_CREATION: "Activity" 1 activates the actor (retrying every step until it answers
/// true), any other activity deactivates it; "Flags" bit 1 lets it do so again.
class ActorCreationNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 145;
    static constexpr int32_t kActivate = 1;
    static constexpr uint32_t kRepeatableFlag = 1u << 1;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    EntityInstance* m_actor = nullptr;
    int32_t m_activity = kActivate;
    uint32_t m_flags = 0;
    bool m_configured = false;
    bool m_succeeded = false;
};

/// MNTYPE_LAUNCH_VEDIT: opens the garage's vehicle editor ("vedit_enter"). Made on its own, not in
/// a pool.
class LaunchVeditNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 290;

    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override { m_launched = false; }
    void OnTrigger() override;
    void OnStop() override {}
    int32_t Poll() override { return kPollInterval; }

    bool IsLaunched() const { return m_launched; }

private:
    bool m_launched = false;
};
