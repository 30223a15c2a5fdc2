/*
 * Sets how dense traffic, parked cars, pedestrians and litter are, and which models the ambient
 * population uses. The control nodes set a channel's multiplier and can supply a model list, while
 * the override nodes set the channel's density through a separate call. ReadProperties fills the
 * fields, and OnStart pushes them to the game world, litter, spooling and roster services,
 * skipping those that are absent, then reports success. Nothing is undone in OnStop, so the values
 * last until something else changes them.
 */
#include "missions/nodes/world/PopulationNodes.h"

#include "characters/animation/CharacterModelRoster.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/seams/CharacterRosterService.h"
#include "missions/files/PropertyReader.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/static/Litter.h"

namespace
{
void Succeed(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

void SetAmbientSet(int kind, const DensityList& models)
{
    // An empty list means "no change": the ambient set in use stays, rather than being replaced by
    // one without models.
    if (models.m_count <= 0)
        return;
    if (auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        spooler->SetAmbientSet(kind, models.m_ids, models.m_densities, uint32_t(models.m_count));
}
} // namespace

void CivilianTrafficControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // Type and density entries are paired by number; the %02d pattern pads it to two digits, as in
    // "Vehicle Type 07" and "Vehicle Density 07".
    m_models.Read(reader, "Asset Densities", "Vehicle Type Count", "Vehicle Type %02d", "Vehicle Density %02d");
    m_active = ReadScalar(reader, "Active Traffic Density", 2.0f);
    m_parked = ReadScalar(reader, "Parked Traffic Density", 2.0f);
    m_litter = ReadScalar(reader, "Litter Density", 0.0f);
}

void CivilianTrafficControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (GameWorld* const world = WorldOfNodes())
    {
        world->SetPopulationMultiplier(EPopulationChannel_ActiveTraffic, m_active);
        world->SetPopulationMultiplier(EPopulationChannel_ParkedTraffic, m_parked);
    }
    // Each service is tested on its own, so a missing world does not keep litter or models from
    // being set. Litter is set even if the property was not given, and its default of 0 then
    // applies.
    if (auto* const litter = GetService<Litter>(EWorldService_Litter))
        litter->SetDensity(m_litter);
    SetAmbientSet(EResourceKind_Vehicle, m_models);
    Succeed(proceed, outcome);
}

void CivilianTrafficOverrideNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_active = ReadScalar(reader, "Active Traffic Override", 1.0f);
    m_parked = ReadScalar(reader, "Parked Traffic Override", 1.0f);
}

void CivilianTrafficOverrideNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (GameWorld* const world = WorldOfNodes())
    {
        world->SetPopulationDensity(EPopulationChannel_ActiveTraffic, m_active);
        world->SetPopulationDensity(EPopulationChannel_ParkedTraffic, m_parked);
    }
    Succeed(proceed, outcome);
}

void CivilianVehicleTypeControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    // The member is reset before binding, so a value from an earlier read cannot linger if Bind
    // writes nothing.
    m_model = -1;
    reader.Bind("Vehicle Type", EPropertyType_Word28, &m_model, sizeof(m_model));
    m_activity = ReadEnum(reader, "Activity", 0);
}

void CivilianVehicleTypeControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (GameWorld* const world = WorldOfNodes())
    {
        // A withheld model stays withheld after the node stops; it takes a node with activity 2
        // and the same model to release it. An unset model of -1 reaches the world as 4294967295
        // because of the unsigned conversion.
        if (m_activity == 1)
            world->WithholdTrafficModel(uint32_t(m_model));
        else if (m_activity == 2)
            world->ReleaseTrafficModel(uint32_t(m_model));
    }
    Succeed(proceed, outcome);
}

void PedestrianDensityControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_density = ReadScalar(reader, "Pedestrian Density", 0.0f);
    m_models.Read(reader, "Asset Densities", "Character Type Count", "Character Type %02d", "Ped Density %02d");
}

void PedestrianDensityControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    SetAmbientSet(EResourceKind_Character, m_models);
    auto* const roster =
        dynamic_cast<CharacterModelRoster*>(GetService<CharacterRosterService>(EService_CharacterModelRoster));
    // As with the ambient set, an empty list leaves the roster's priorities as they are.
    if (roster != nullptr && m_models.m_count > 0)
    {
        int32_t types[DensityList::kMaxPairs] = {};
        // The roster takes int32_t types, so the ids are converted one by one. The count must not
        // exceed kMaxPairs, the size of the array, and each type keeps the index of its density.
        for (int32_t i = 0; i < m_models.m_count; ++i)
            types[i] = m_models.m_ids[i];
        roster->SetTypePriorities(types, m_models.m_densities, m_models.m_count);
    }
    if (GameWorld* const world = WorldOfNodes())
        world->SetPopulationMultiplier(EPopulationChannel_Pedestrians, m_density);
    Succeed(proceed, outcome);
}

void PedestrianDensityOverrideNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_density = ReadScalar(reader, "Pedestrian Density Override", 1.0f);
}

void PedestrianDensityOverrideNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (GameWorld* const world = WorldOfNodes())
        world->SetPopulationDensity(EPopulationChannel_Pedestrians, m_density);
    Succeed(proceed, outcome);
}

// The two nodes that embed a DensityList, and are larger for it, go to pool B; the others go to
// pool A.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CivilianTrafficControlNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CivilianTrafficOverrideNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CivilianVehicleTypeControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<PedestrianDensityControlNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<PedestrianDensityOverrideNode, EObjectPool_MissionNodesA>();
}};
