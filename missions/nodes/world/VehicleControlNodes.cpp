/*
 * Finds the vehicle a node is meant for and gives it one command at the node's start.
 * FindCommandedVehicle yields a mission vehicle, its body, or both; VehicleControlNode prefers the
 * mission vehicle and turns to the bare body only without one, while VehiclePartControlNode works
 * on named parts. Both nodes look the vehicle up at the start and not when properties are read, so
 * they act on what is in the world at that moment. Both succeed even when no vehicle is found or
 * the activity is unknown.
 */
#include "missions/nodes/world/VehicleControlNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/MissionEntity.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleCommands.h"
#include "core/app/seams/CharacterInterface.h"

namespace
{
constexpr uint32_t kBodyFlagA = 4;
constexpr uint32_t kBodyFlagB = 8;
// These two numbers go to SetVehiclePartFlag as the flag, with the part as a separate argument;
// they are not part numbers like the three below.
constexpr int32_t kPartNeverSwings = 35;
constexpr int32_t kPartNeverDetaches = 36;
constexpr int32_t kBootLid = 5;
constexpr int32_t kRearDoor = 54;
constexpr int32_t kRearDoorPartner = 55;

void Succeed(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

// The type test must come before the cast. The result is also null for a vehicle instance that has
// no world object, so callers have to test it.
MissionVehicle* MissionVehicleOf(EntityInstance* instance)
{
    return instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle
               ? static_cast<VehicleInstance*>(instance)->GetWorldObject()
               : nullptr;
}

/// The mission vehicle of the mission that holds the body, or null.
MissionVehicle* MissionVehicleHolding(const VehicleBody* body, MissionInstance* mission)
{
    if (body == nullptr || mission == nullptr)
        return nullptr;
    MissionActorTable& actors = mission->Actors();
    // Empty entries and actors that are not vehicles come back as null from MissionVehicleOf and
    // are passed over.
    for (uint32_t i = 0; i < actors.InstanceCount(); ++i)
    {
        MissionVehicle* const vehicle = MissionVehicleOf(actors.GetInstance(int32_t(i)));
        if (vehicle != nullptr && vehicle->GetBody() == body)
            return vehicle;
    }
    return nullptr;
}
} // namespace

// The two paths give different guarantees. For an instance, the body is taken from the mission
// vehicle, so a body that is set means m_mission is set too. For the player's vehicle, the body
// comes first and m_mission stays null if no vehicle of the mission holds it; `instance` is then
// ignored. Callers that pass true must therefore test m_mission by itself.
CommandedVehicle FindCommandedVehicle(EntityInstance* instance, bool playersVehicle, MissionInstance* mission)
{
    CommandedVehicle found;
    if (playersVehicle)
    {
        const CharacterInterface* const player = FindPlayerCharacter();
        found.m_body = player != nullptr ? player->GetCurrentVehicle() : nullptr;
        found.m_mission = MissionVehicleHolding(found.m_body, mission);
        return found;
    }
    found.m_mission = MissionVehicleOf(instance);
    found.m_body = found.m_mission != nullptr ? found.m_mission->GetBody() : nullptr;
    return found;
}

void VehicleControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_vehicle = ReadActor(reader, "Vehicle");
    m_activity = ReadEnum(reader, "Activity", 0);
    m_flags = ReadFlags(reader, "Flags");
}

// The listed activities go through the mission vehicle's own methods. The rest fall through to its
// body: 3, 8, 9 and 12 take effect there, while 10 and 11 do nothing. A mission vehicle without a
// body ignores them.
void VehicleControlNode::CommandMissionVehicle(MissionVehicle& vehicle) const
{
    switch (m_activity)
    {
    case 1:
        vehicle.SetControlMode(kVehicleControlModeHeld);
        break;
    case 2:
        vehicle.SetControlMode(0);
        break;
    case 4:
        vehicle.SetEnabled(false);
        break;
    case 5:
        vehicle.SetEnabled(true);
        break;
    case 6:
        vehicle.SetBulletproofGlass(false);
        break;
    case 7:
        vehicle.SetBulletproofGlass(true);
        break;
    case 13:
        vehicle.SetBodyOption(kBodyFlagA);
        break;
    case 14:
        vehicle.SetBodyOption(kBodyFlagB);
        break;
    case 15:
        vehicle.SetGroundShadowSwitch(true);
        break;
    case 16:
        vehicle.SetGroundShadowSwitch(false);
        break;
    default:
        // The commands a mission vehicle gives its body as a plain vehicle takes them.
        if (VehicleBody* const body = vehicle.GetBody())
            CommandBody(*body);
        break;
    }
}

// Cases 1, 2, 6, 7 and 13 to 16 are reached only for a body without a mission vehicle, since
// CommandMissionVehicle handles them first. A change to one of them usually needs its counterpart
// there changed as well.
void VehicleControlNode::CommandBody(VehicleBody& body) const
{
    switch (m_activity)
    {
    case 1:
        SetVehicleControlMode(body, kVehicleControlModeHeld);
        break;
    case 2:
        SetVehicleControlMode(body, 0);
        break;
    case 3:
        // A body that cannot give up its physics body stays as it is.
        static_cast<void>(body.Reset());
        break;
    case 6:
        SetVehicleBulletproofGlass(body, false);
        break;
    case 7:
        SetVehicleBulletproofGlass(body, true);
        break;
    case 8:
        SetVehicleSirenLamps(body, true);
        break;
    case 9:
        SetVehicleSirenLamps(body, false);
        break;
    case 12:
        SettleVehicle(body);
        break;
    case 13:
        AddVehicleBodyFlags(body, kBodyFlagA);
        break;
    case 14:
        AddVehicleBodyFlags(body, kBodyFlagB);
        break;
    case 15:
        SetVehicleGroundShadowSwitch(body, true);
        break;
    case 16:
        SetVehicleGroundShadowSwitch(body, false);
        break;
    default:
        // 4 and 5 offer a mission's vehicle for entry: a plain body has no such offer.
        break;
    }
}

void VehicleControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Bit 4 has the value 16, so flags of 17 choose the player's vehicle and flags of 4 choose the
    // "Vehicle" actor's.
    const CommandedVehicle vehicle = FindCommandedVehicle(m_vehicle, (m_flags & kPlayerVehicleFlag) != 0, m_mission);
    if (vehicle.m_mission != nullptr)
        CommandMissionVehicle(*vehicle.m_mission);
    else if (vehicle.m_body != nullptr)
        CommandBody(*vehicle.m_body);
    Succeed(proceed, outcome);
}

// Key 3 gives part 5 and key 4 gives part 54. For other keys the -1 makes OnStart skip the
// command.
int32_t VehiclePartControlNode::PartOf(int32_t partKey)
{
    if (partKey == 3)
        return kBootLid;
    if (partKey == 4)
        return kRearDoor;
    return -1;
}

void VehiclePartControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_vehicle = ReadActor(reader, "Vehicle");
    m_part = PartOf(ReadEnum(reader, "Part", 0));
    m_activity = ReadEnum(reader, "Activity", 0);
    m_time = ReadScalar(reader, "Time", 0.0f);
    m_startAngle = ReadScalar(reader, "Start Angle", 0.0f);
    m_endAngle = ReadScalar(reader, "End Angle", 0.0f);
}

void VehiclePartControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    const CommandedVehicle vehicle = FindCommandedVehicle(m_vehicle, false, m_mission);
    // Testing the body is enough for the use of m_mission below: with `false` passed above, a body
    // is found only through a mission vehicle. Looking up the player's vehicle here would break
    // that and call for a test of m_mission.
    if (m_part >= 0 && vehicle.m_body != nullptr)
    {
        switch (m_activity)
        {
        case 1:
            vehicle.m_mission->SwingPart(m_part, m_startAngle, m_endAngle, m_time);
            // Part 55 makes the same swing as 54, with equal angles and time, so the pair moves
            // together. Part 5 swings alone.
            if (m_part == kRearDoor)
                vehicle.m_mission->SwingPart(kRearDoorPartner, m_startAngle, m_endAngle, m_time);
            break;
        case 2:
            SetVehiclePartFlag(*vehicle.m_body, kPartNeverSwings, m_part);
            break;
        case 3:
            SetVehiclePartFlag(*vehicle.m_body, kPartNeverDetaches, m_part);
            break;
        default:
            break;
        }
    }
    Succeed(proceed, outcome);
}

// Each node class needs its own registration; both of these use the same object pool.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<VehicleControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<VehiclePartControlNode, EObjectPool_MissionNodesA>();
}};
