#pragma once

// The nodes that begin and end a mission: the graph's start once its characters and vehicles exist,
// the stop, the mission's own start (status 5 in the progress tree) and its completion.
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// MNTYPE_LOGIC_START: succeeds once no blocking instance waits and (after the first try) the
/// mission's streamed sound bank is ready; nothing while the in-game menu holds the world.
class LogicStartNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 181;

    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}
};

/// MNTYPE_LOGIC_STOP: asks the mission to finish as its current result says.
class LogicStopNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 182;

    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    void OnTrigger() override;
    void OnStop() override {}
};

/// MNTYPE_MISSION_START: once no blocking instance waits and the player's instance exists, the
/// mission's status becomes 5 and the success wires fire.
class MissionStartNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 183;
    static constexpr int32_t kStartedStatus = 5;

    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    void OnStop() override {}
    int32_t Poll() override;
};

/// MNTYPE_MISSION_COMPLETE: status 3, the result completed and, with "Flags" bit 0, the finish.
class MissionCompleteNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 184;
    static constexpr int32_t kCompletedStatus = 3;
    static constexpr uint32_t kFinishFlag = 1u << 0;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override {}

private:
    uint32_t m_flags = 0;
};
