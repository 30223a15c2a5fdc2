#pragma once

// The nodes that change and watch mission statuses in the progress tree.
#include "missions/graph/MissionNode.h"
#include "missions/graph/WatchNode.h"

#include <cstdint>

class MissionProgressTree;

/// MNTYPE_MISSION_STATUS_CONTROL: sets "Sub Mission ID"'s status to "Status" as a mission's own
/// change; success when the tree accepts it, failure otherwise.
class MissionStatusControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 265;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_subMissionId = 0;
    int32_t m_status = 0;
};

/// MNTYPE_MISSION_STATUS_WATCH: "Condition" 7 a mission in progress, 5 "Sub Mission ID" running, 9
/// its status 8, 8 its status 7, any other condition its status equal to the condition; compared
/// every step.
class MissionStatusWatchNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 266;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

    /// The condition as the tree answers it (false without a tree).
    static bool Test(const MissionProgressTree* tree, int32_t condition, int32_t missionId);

protected:
    bool Evaluate() override;

private:
    int32_t m_subMissionId = 0;
    int32_t m_condition = 0;
};
