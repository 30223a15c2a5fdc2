/*
 * Tests the player's profile for one selected condition, reading it afresh at each evaluation so
 * that progress made during the watch is seen.
 */
#include "missions/nodes/watch/PlayerProfileWatchNode.h"

#include "missions/files/PropertyReader.h"
#include "world/seams/MissionProgressTree.h"

void PlayerProfileWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // The fallback applies only when the key is missing; "Flags" present as 0 leaves every option
    // off.
    if (!reader.BindFlags("Flags", m_watchFlags))
        m_watchFlags = kStopOnChange | kReportTrueAtStart | kReportFalseAtStart;
    if (!reader.BindEnum("Condition", m_condition))
        m_condition = 0;
    if (!reader.BindInteger("Value", m_value))
        m_value = 0;
}

bool PlayerProfileWatchNode::Evaluate()
{
    const MissionProfileAccess& profile = MissionProfileAccess::Get();
    // "Value" matters for condition 1 alone; unlisted conditions are false.
    switch (m_condition)
    {
    case 1:
        return profile.GetMoney() >= m_value;
    case 3:
        return profile.GetMissionGrade(GetMissionId()) == 3;
    case 6:
        return profile.IsStoryComplete();
    default:
        return false;
    }
}
