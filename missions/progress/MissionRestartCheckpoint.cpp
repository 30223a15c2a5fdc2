// The checkpoint a failed mission restarts from: where the player stands (or the mission's start
// place), the player's state and the statuses as the mission started.
#include "missions/progress/MissionProgressTreeService.h"

#include "core/app/flow/RespawnPoint.h"
#include "core/app/seams/CharacterInterface.h"
#include "missions/actors/MissionStateSnapshot.h"
#include "world/GameWorld.h"

void MissionProgressTreeService::SaveRestartCheckpoint(MissionProgressNode& node)
{
    RespawnPoint& point = RespawnPoint::Get();
    point.Invalidate();
    const GameWorld* const world = GameWorld::Get();
    // Without the player's instance there is no state to keep: the checkpoint stays invalid.
    if (world == nullptr || world->GetPlayerInstance() == nullptr)
        return;
    Matrix44 placement = Matrix44::Identity();
    if (const CharacterInterface* const character = world->GetPlayerCharacter())
        character->GetMatrix(placement);
    else
        (void)world->GetPlayerPosition(placement.m_rows[3]);
    if (node.m_hasMatrix)
    {
        placement = node.m_markerMatrix;
        point.m_matrixTaken = true;
    }
    point.m_placement = placement;
    // The snapshot tells whether the player comes back in a vehicle, and which: a mission vehicle
    // is still in the world, a plain one is made again from its model.
    point.m_withVehicle = false;
    point.m_vehiclePresent = false;
    point.m_vehicleModel = 0;
    if (SaveMissionStateSnapshot())
    {
        const MissionStateSnapshot& snapshot = GetMissionStateSnapshot();
        point.m_withVehicle = snapshot.m_inVehicle;
        point.m_vehiclePresent = snapshot.m_inVehicle && snapshot.m_missionVehicle;
        point.m_vehicleModel = snapshot.m_inVehicle ? snapshot.m_vehicleModel : uint16_t(0);
        // A retry puts the player back at the start marker, where the mission began.
        if (point.m_matrixTaken)
            SetMissionStateSnapshotStartMatrix(placement);
    }
    m_checkpointTable.CopyFrom(m_table);
    m_checkpointNode = &node;
    point.m_missionId = IdOf(node);
    point.m_available = true;
}

void MissionProgressTreeService::ClearRestartCheckpoint()
{
    RespawnPoint::Get().m_available = false;
}
