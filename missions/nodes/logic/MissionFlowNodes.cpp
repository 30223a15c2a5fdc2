/*
 * Takes a mission from its first node to its end by way of the progress tree and the mission's run
 * state. Both start nodes hold back while blocking instances are pending, one through its start
 * and update pair, the other by polling. The stop and completion nodes act as soon as they are
 * triggered. Tree writes are skipped when there is no tree, and the flow goes on without them.
 */
#include "missions/nodes/logic/MissionFlowNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/logic/LogicNodeSupport.h"
#include "world/GameWorld.h"
#include "world/seams/InGameAccess.h"
#include "world/seams/MissionProgressTree.h"

namespace
{
bool IsInGameMenuOpen()
{
    return InGameAccess::IsMenuOpen();
}

bool HasPlayerInstance()
{
    const GameWorld* const world = GameWorld::Get();
    return world != nullptr && world->GetPlayerInstance() != nullptr;
}
} // namespace

void LogicStartNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Without an outcome the node registers and its update waits.
    outcome = EMissionNodeOutcome_None;
    if (IsInGameMenuOpen() || IsBlockingInstancePending())
        return;
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

int32_t LogicStartNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // The sound bank is asked for only here, so a start that succeeds at once never waits for it.
    // Without a mission the node keeps waiting.
    if (!IsBlockingInstancePending() && m_mission != nullptr && m_mission->IsStreamedBankReady())
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

void LogicStopNode::OnTrigger()
{
    if (m_mission != nullptr)
        m_mission->GetRunState().RequestFinish();
}

int32_t MissionStartNode::Poll()
{
    // Both paths return 1; only Stop() below ends the polling.
    if (IsBlockingInstancePending() || !HasPlayerInstance())
        return 1;
    if (MissionProgressTree* const tree = LogicTree())
        tree->SetStatus(GetMissionId(), kStartedStatus, false);
    // The status is set before the wires fire, so that what they start does not run ahead of it.
    FireOutputs(EMissionNodeOutcome_Success);
    Stop();
    return 1;
}

void MissionCompleteNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    if (!reader.BindFlags("Flags", m_flags))
        m_flags = 0;
}

void MissionCompleteNode::OnTrigger()
{
    if (MissionProgressTree* const tree = LogicTree())
        tree->SetStatus(GetMissionId(), kCompletedStatus, false);
    if (m_mission == nullptr)
        return;
    // The result has to be in place before the finish is requested, because the request carries
    // none itself.
    m_mission->GetRunState().SetResult(EMissionResult_Completed);
    if ((m_flags & kFinishFlag) != 0)
        m_mission->GetRunState().RequestFinish();
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<LogicStartNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<LogicStopNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<MissionStartNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<MissionCompleteNode, EObjectPool_MissionNodesA>();
}};
