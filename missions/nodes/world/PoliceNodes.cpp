/*
 * Applies mission settings to the police and goon response groups, to police vehicles under AI
 * control, to felony values, to helicopters and to the police difficulty. Each node copies its
 * properties into fields in ReadProperties, and OnStart acts on them once and reports success,
 * even when the service, actor or unit it needs is absent. Police and goons share one response
 * service and are told apart by a channel number. Since OnStop does nothing in these nodes, what
 * they set stays in force after they end.
 */
#include "missions/nodes/world/PoliceNodes.h"

#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/OffenderInterface.h"
#include "missions/entities/SpawnPointInstances.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/GameWorld.h"
#include "world/EntityInstance.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/SimulationSeams.h"

#include <cstdlib>

namespace
{
// The channel picks the group on the response service; the police number also picks the vehicles
// that CopControlNode halts or resumes.
constexpr int32_t kPoliceChannel = 0;
constexpr int32_t kGoonChannel = 1;

PoliceResponseService* Police()
{
    // Gives null when the service is absent or is another implementation, so callers must test the
    // result.
    return dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

void Succeed(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}
} // namespace

uint32_t CopControlNode::ChaserCount(int32_t maxChasers)
{
    // The value is widened to 64 bits before it is negated, because the lowest int32_t has no
    // positive counterpart in 32 bits. So -3 gives 3, and -2147483648 gives 2147483648.
    return maxChasers < 0 ? uint32_t(-int64_t(maxChasers)) : uint32_t(maxChasers);
}

void CopControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_maxChasers = ReadEnum(reader, "Max Chasers", 0);
    m_softness = ReadScalar(reader, "Impact Softness", 0.0f);
    m_activity = ReadEnum(reader, "Activity", 0);
}

void CopControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Max Chasers and Impact Softness matter for activity 1 alone; an activity outside 1 to 3
    // changes nothing and still succeeds.
    if (m_activity == 1)
    {
        if (PoliceResponseService* const police = Police())
        {
            PoliceResponseGroup& group = police->GetGroup(kPoliceChannel);
            group.SetMaxVehicles(ChaserCount(m_maxChasers));
            group.SetAiFactor(m_softness);
        }
    }
    else if (m_activity == 2 || m_activity == 3)
    {
        if (VehicleAiManagerService* const manager = GetVehicleAiManager())
        {
            // The count is read again on each pass, so the bound stays right if halting or
            // resuming a vehicle changes the list. A slot without a record is passed over.
            for (uint32_t i = 0; i < manager->GetVehicleCount(kPoliceChannel); ++i)
            {
                AiControlRecord* const record = manager->GetVehicle(i, kPoliceChannel);
                if (record == nullptr)
                    continue;
                if (m_activity == 2)
                    manager->HaltVehicle(record, kPoliceChannel);
                else
                    manager->ResumeVehicle(record, kPoliceChannel);
            }
        }
    }
    Succeed(proceed, outcome);
}

void GoonVehicleControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_maxChasers = ReadEnum(reader, "Max Chasers", 0);
    m_vehicleType = ReadInteger(reader, "Vehicle Type", -1);
    m_characterTypes[0] = ReadInteger(reader, "Character Type 01", -1);
    m_characterTypes[1] = ReadInteger(reader, "Character Type 02", -1);
    m_softness = ReadScalar(reader, "Impact Softness", 0.0f);
    m_weapons[0] = ReadEnum(reader, "Weapon 1", 0);
    // Both weapon slots take the one "Weapon 1" property, so OnStart hands the same value to the
    // group's weapon list twice.
    m_weapons[1] = m_weapons[0];
}

void GoonVehicleControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (PoliceResponseService* const police = Police())
    {
        PoliceResponseGroup& group = police->GetGroup(kGoonChannel);
        group.SetMaxVehicles(CopControlNode::ChaserCount(m_maxChasers));
        group.SetAiFactor(m_softness);
        PoliceResponseGroup::AddTo(group.VehicleModels(false), m_vehicleType);
        // -1 is the default for a character type that was not given, so it is kept out of the
        // group's model list.
        for (const int32_t type : m_characterTypes)
            if (type != -1)
                PoliceResponseGroup::AddTo(group.CharacterModels(), type);
        for (const int32_t weapon : m_weapons)
            PoliceResponseGroup::AddTo(group.Weapons(), weapon);
    }
    Succeed(proceed, outcome);
}

void FelonyControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_actor = ReadActor(reader, "Actor");
    // Type 2 selects channel 1, the goons' number; any other value, including the default 1,
    // selects channel 0, the police's.
    m_channel = ReadEnum(reader, "Type", 1) == 2 ? 1 : 0;
    m_activity = ReadEnum(reader, "Activity", 0);
    m_value = ReadScalar(reader, "Value", 0.0f);
    m_flags = ReadFlags(reader, "Flags");
}

void FelonyControlNode::ChangeOffender(OffenderInterface& offender) const
{
    switch (m_activity)
    {
    case 1:
        offender.AddFelony(m_value, m_channel);
        break;
    case 2:
        // Subtracting is adding the negated value: a value of 0.5 is passed as -0.5. A negative
        // "Value" therefore raises the felony here and lowers it under activity 1.
        offender.AddFelony(-m_value, m_channel);
        break;
    case 3:
        offender.SetFelony(m_value, m_channel);
        break;
    case 4:
        // Activities 4 and 5 switch the offender's flag and use neither the value nor the channel.
        offender.SetOffenderFlag(true);
        break;
    case 5:
        offender.SetOffenderFlag(false);
        break;
    default:
        break;
    }
}

void FelonyControlNode::ChangePlayerVehicle() const
{
    GameWorld* const world = WorldOfNodes();
    PoliceResponseService* const police = Police();
    CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    VehicleBody* const vehicle = player != nullptr ? player->GetCurrentVehicle() : nullptr;
    // A player without a current vehicle leaves nothing to change, and OnStart still reports
    // success.
    if (police == nullptr || vehicle == nullptr)
        return;
    // The setter is given the resulting felony, not a change, so adding and subtracting start from
    // the present value. With a felony of 1.0 and a value of 0.25, activity 1 sets 1.25 and
    // activity 2 sets 0.75.
    const float felony = police->GetFelony(vehicle, m_channel);
    switch (m_activity)
    {
    case 1:
        police->SetVehicleFelony(vehicle, felony + m_value, m_channel);
        break;
    case 2:
        police->SetVehicleFelony(vehicle, felony - m_value, m_channel);
        break;
    case 3:
        police->SetVehicleFelony(vehicle, m_value, m_channel);
        break;
    // Activities 4 and 5 end up here: the offender flag is changed through an offender interface,
    // not through a vehicle.
    default:
        break;
    }
}

void FelonyControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    auto* const offender = m_actor != nullptr
                               ? static_cast<OffenderInterface*>(m_actor->QueryInterface(EInterfaceKind_Offender))
                               : nullptr;
    // An actor without a felony record and no leave to use the player's vehicle has nothing to
    // change: the node still succeeds.
    if (offender != nullptr)
        ChangeOffender(*offender);
    else if ((m_flags & kPlayerVehicleFlag) != 0)
        ChangePlayerVehicle();
    Succeed(proceed, outcome);
}

void HelicopterControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_helicopter = ReadActor(reader, "Helicopter");
    m_activity = ReadEnum(reader, "Activity", 0);
    m_value = ReadScalar(reader, "Value", 1.0f);
}

void HelicopterControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // The type id is checked first because static_cast does no check of its own. An actor of
    // another type, or a spawn point that has no unit when the node starts, leads to success
    // without a change.
    const bool isSpawnPoint = m_helicopter != nullptr && m_helicopter->GetTypeId() == EEntityTypeId_AiSpawnPoint;
    PoliceUnit* const unit = isSpawnPoint ? static_cast<AiSpawnPointInstance*>(m_helicopter)->GetUnit() : nullptr;
    if (unit != nullptr)
    {
        switch (m_activity)
        {
        case 3:
            unit->SetFireEnabled(true);
            break;
        case 4:
            unit->SetFireEnabled(false);
            break;
        // Of the three activities handled, this one alone uses "Value", which defaults to 1.
        case 5:
            unit->SetVulnerability(m_value);
            break;
        default:
            break;
        }
    }
    Succeed(proceed, outcome);
}

void CopDifficultyControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_level = ReadEnum(reader, "Difficulty Level", 0);
}

void CopDifficultyControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Levels 1 to 4 are stored as 0 to 3. The default 0 and values out of range leave the present
    // difficulty alone.
    if (m_level >= 1 && m_level <= 4)
        MissionProfileAccess::Get().SetCopDifficulty(m_level - 1);
    Succeed(proceed, outcome);
}

// A node class added above needs its line here too, or the mission graph is not told of it by this
// list.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<HelicopterControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CopDifficultyControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CopControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<GoonVehicleControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<FelonyControlNode, EObjectPool_MissionNodesA>();
}};
