/*
 * Sets and tests mission statuses in the progress tree. The control node makes one change when it
 * starts and reports whether the tree took it. The watch node hands its two properties to a static
 * test that changes nothing, so other code can ask the same question without a node.
 */
#include "missions/nodes/logic/MissionStatusNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/logic/LogicNodeSupport.h"
#include "world/seams/MissionProgressTree.h"

namespace
{
enum EStatusCondition : int32_t
{
    // These are condition codes, not statuses: 8 asks for status 7, and 9 asks for status 8.
    EStatusCondition_Running = 5,
    EStatusCondition_InsideMission = 7,
    EStatusCondition_StatusSeven = 8,
    EStatusCondition_StatusEight = 9,
};
} // namespace

void MissionStatusControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindEnum("Sub Mission ID", m_subMissionId))
        m_subMissionId = 0;
    if (!reader.BindEnum("Status", m_status))
        m_status = 0;
}

void MissionStatusControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    MissionProgressTree* const tree = LogicTree();
    // A missing tree counts as a refused change and gives a failure.
    const bool accepted = tree != nullptr && tree->SetStatus(m_subMissionId, m_status, true);
    outcome = accepted ? EMissionNodeOutcome_Success : EMissionNodeOutcome_Failure;
    proceed = 0;
}

void MissionStatusWatchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindEnum("Sub Mission ID", m_subMissionId))
        m_subMissionId = 0;
    if (!reader.BindEnum("Condition", m_condition))
        m_condition = 0;
    ReadWatchFlags(reader);
}

bool MissionStatusWatchNode::Test(const MissionProgressTree* tree, int32_t condition, int32_t missionId)
{
    if (tree == nullptr)
        return false;
    // This condition ignores the mission id. It and the running condition are answered before the
    // status lookup, so neither depends on it.
    if (condition == EStatusCondition_InsideMission)
        return tree->IsInsideMission();
    if (condition == EStatusCondition_Running)
        return tree->IsMissionRunning(missionId);
    int32_t status = 0;
    // A failed lookup is false even for condition 0; the initial 0 above is never taken for a
    // status.
    if (!tree->GetStatus(missionId, status))
        return false;
    if (condition == EStatusCondition_StatusEight)
        return status == 8;
    if (condition == EStatusCondition_StatusSeven)
        return status == 7;
    // Condition 3 is true for status 3. Codes 5, 7, 8 and 9 have been answered above and never get
    // here.
    return status == condition;
}

bool MissionStatusWatchNode::Evaluate()
{
    return Test(LogicTree(), m_condition, m_subMissionId);
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<MissionStatusControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<MissionStatusWatchNode, EObjectPool_MissionNodesA>();
}};
