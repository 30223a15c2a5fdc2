/*
 * Hands the player's teleport to MissionTeleport and then waits for the shared m_teleportFinished
 * flag in GameFlowFlags. OnStart clears that flag and makes the first attempt; OnUpdate tries
 * again until an attempt is accepted, and from then on only watches the flag. m_started divides
 * the two phases.
 */
#include "missions/nodes/world/TeleportNode.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/seams/MissionTeleport.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/ActorQueries.h"
#include "missions/entities/PlacedInstances.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/GameWorld.h"

// Values 5 and 6 give -1 just as 0 does, although 7 and 8 follow the same minus-one rule as 1 to
// 4.
int32_t TeleportNode::SeatOf(int32_t vehicleSeat)
{
    switch (vehicleSeat)
    {
    case 1:
    case 2:
    case 3:
    case 4:
        return vehicleSeat - 1;
    case 7:
        return 6;
    case 8:
        return 7;
    default:
        return -1;
    }
}

void TeleportNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_activity = ReadEnum(reader, "Activity", 0);
    m_actor = ReadActor(reader, "Actor");
    m_target = ReadActor(reader, "Target");
    m_seat = SeatOf(ReadEnum(reader, "Vehicle Seat", 0));
    m_started = false;
}

bool TeleportNode::IsPlayerActorAlive() const
{
    const GameWorld* const world = WorldOfNodes();
    return world != nullptr && m_actor != nullptr && m_actor == world->GetPlayerInstance() && IsInstanceAlive(m_actor);
}

// A target of another type, or a false result from MissionTeleport, leaves m_started false, so
// OnUpdate tries again. The player is checked anew on each attempt.
void TeleportNode::TryTeleport()
{
    if (m_target == nullptr || !IsPlayerActorAlive())
        return;
    if (m_target->GetTypeId() == EEntityTypeId_Vehicle)
    {
        auto* const vehicle = static_cast<VehicleInstance*>(m_target);
        VehicleBody* const body = vehicle->GetVehicle();
        // A vehicle not yet in the world is tried again on the next step.
        if (body == nullptr)
            return;
        m_started = MissionTeleport::Get().TeleportIntoVehicle(body, m_seat);
        return;
    }
    if (m_target->GetTypeId() == EEntityTypeId_Point)
    {
        const Matrix44& matrix = static_cast<PointInstance*>(m_target)->GetMatrix();
        m_started = MissionTeleport::Get().TeleportTo(matrix, m_activity != 1);
    }
}

void TeleportNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    // This must come before the attempt: a flag left set by an earlier teleport would count as the
    // end of this one.
    GameFlowFlags::Get().m_teleportFinished = false;
    m_started = false;
    TryTeleport();
}

int32_t TeleportNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (!m_started)
    {
        // The flag is not looked at in the update that makes the attempt, so success comes one
        // update later at the earliest.
        TryTeleport();
        return 1;
    }
    if (GameFlowFlags::Get().m_teleportFinished)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return 1;
}

static const StaticRegistration s_registration{[] { RegisterNodeClass<TeleportNode, EObjectPool_MissionNodesA>(); }};
