#pragma once

// A mission a game run loads where the player stands, as the player's arrival at its start loads
// it, and the nodes the run finds in it once it is there.
#include "core/maths/Vector4.h"
#include "core/registry/ServiceRegistry.h"
#include "game/ingame/LevelServices.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/logic/MissionFlowNodes.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

/// Asks the spooler for the mission, kept loaded, at `at`; false without a spooler.
inline bool RequestMissionAt(int32_t mission, const Vector4& at)
{
    SpoolableResourceManager* const spooler = GetSpooler();
    if (spooler == nullptr)
        return false;
    const SpoolPosition position{at.x, at.z};
    spooler->RequestEntity(EResourceKind_Mission, mission, &position, ERequestMode_Pinned);
    return true;
}

/// The mission while it is loaded; null otherwise.
inline MissionInstance* LoadedMission(int32_t mission)
{
    MissionSystem* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return missions != nullptr ? missions->FindActiveMission(mission) : nullptr;
}

/// The first node of the kind in the loaded mission's node list; null while there is none.
template <typename Node>
Node* FirstMissionNode(int32_t mission)
{
    MissionInstance* const instance = LoadedMission(mission);
    MissionNodeList* const nodes = instance != nullptr ? instance->Nodes().GetNodeList() : nullptr;
    for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
        if (auto* const node = dynamic_cast<Node*>(nodes->Get(i)))
            return node;
    return nullptr;
}

/// Starts the mission as the player's arrival at its start starts it: its start node runs, once,
/// when `findNodes` has found the run's nodes and set `begin`. True once the mission is played.
template <typename FindNodes>
bool StartMissionByItsNode(int32_t mission, MissionStartNode*& begin, const FindNodes& findNodes)
{
    if (begin == nullptr && findNodes())
        begin->Start();
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return begin != nullptr && tree != nullptr &&
           tree->GetMissionStatus(mission) == MissionStartNode::kStartedStatus;
}
