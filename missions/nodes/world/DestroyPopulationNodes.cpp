/*
 * Clears traffic, held mission objects, police vehicle records and pedestrians out of the world on
 * behalf of mission nodes. ReadProperties stores the volume actor and, for traffic, the activity
 * that picks which groups to spare. OnStart then does the whole job in one call and reports
 * success whether or not there was something to remove. A volume that yields no positioned object
 * widens the clearing from a cylinder or radius to everywhere. The vehicle the player uses is
 * tested for before traffic agents in a volume, or the tracker's held vehicle, are removed.
 */
#include "missions/nodes/world/DestroyPopulationNodes.h"

#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <array>

namespace
{
constexpr int32_t kPoliceChannel = 0;

PositionedObject* VolumeObject(EntityInstance* volume)
{
    // A null volume gives null, which both OnStart methods take as "no volume" and so clear
    // everywhere.
    return volume != nullptr ? static_cast<PositionedObject*>(volume->QueryInterface(EInterfaceKind_Positioned))
                             : nullptr;
}

PoliceResponseService* Police()
{
    // The cast gives null when the service is absent or is another implementation; callers then
    // skip the police part.
    return dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

/// Whether the player's character sits in or uses the vehicle.
bool IsPlayersVehicle(const VehicleBody* vehicle)
{
    const GameWorld* const world = WorldOfNodes();
    const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    // The null test on the vehicle matters: without it, a null vehicle would equal a player's null
    // current vehicle and count as the player's.
    return vehicle != nullptr && player != nullptr &&
           (player->GetCurrentVehicle() == vehicle || player->GetLinkedVehicle() == vehicle);
}

void Succeed(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}
} // namespace

void DestroyCivilianTrafficNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_volume = ReadActor(reader, "Volume");
    m_activity = ReadEnum(reader, "Activity", 0);
}

void DestroyCivilianTrafficNode::ClearVolume(const PositionedObject& volume) const
{
    Matrix44 matrix = Matrix44::Identity();
    volume.GetMatrix(matrix);
    const Vector4 centre = matrix.m_rows[3];
    const float radius = volume.GetRadius();
    // Traffic and held objects are matched within twice the volume's height, so a height of 3
    // passes 6. The police search below takes no height.
    const float height = 2.0f * volume.GetHeight();
    // Activity 3 skips this block and 2 skips the police block; any other value, such as the
    // default 0, runs both.
    if (m_activity != 3)
    {
        if (TrafficPopulation* const traffic = TrafficPopulation::Get())
        {
            std::array<TrafficAgent*, kMaxAgents> agents{};
            // This search takes the squared radius (10 becomes 100), while the police search takes
            // the plain one.
            const uint32_t found = traffic->FindAgentsInCylinder(agents.data(), kMaxAgents, centre.x, centre.y,
                                                                 centre.z, radius * radius, height);
            // The agents are gathered before the first is removed, so removal cannot disturb the
            // search. The second bound keeps the index inside the array, and one run handles at
            // most 128 agents.
            for (uint32_t i = 0; i < found && i < kMaxAgents; ++i)
                if (!IsPlayersVehicle(agents[i]->GetLiveVehicle()))
                    traffic->RemoveAgent(agents[i]);
        }
        if (auto* const tracker = dynamic_cast<MissionEntityTrackerService*>(&MissionEntityTracker::Get()))
            tracker->DisposeHeldObjectsNear(centre, radius * radius, height);
    }
    if (m_activity != 2)
    {
        if (PoliceResponseService* const police = Police())
        {
            PoliceResponseGroup& group = police->GetGroup(kPoliceChannel);
            std::array<PoliceDataRecordB*, kMaxPoliceRecords> records{};
            const uint32_t found = group.CollectVehicleRecordsNear(centre, radius, records.data(), kMaxPoliceRecords);
            // At most five records are handled in one run, and those marked as taken stay in the
            // group.
            for (uint32_t i = 0; i < found && i < kMaxPoliceRecords; ++i)
                if (records[i]->m_taken == 0)
                    group.RemoveVehicleRecord(records[i]);
        }
    }
}

void DestroyCivilianTrafficNode::ClearEverywhere() const
{
    if (m_activity != 3)
    {
        TrafficRemoveAllAgents();
        MissionEntityTracker& tracker = MissionEntityTracker::Get();
        tracker.OnMissionStarting(false);
        auto* const own = dynamic_cast<MissionEntityTrackerService*>(&tracker);
        // The held vehicle is looked up after OnMissionStarting, so the test sees what the tracker
        // holds by then. If the tracker is not the concrete service the vehicle cannot be
        // compared, and it is released.
        if (own == nullptr || !IsPlayersVehicle(own->GetHeldVehicle()))
            tracker.ReleaseHeldVehicle();
    }
    if (m_activity != 2)
    {
        if (PoliceResponseService* const police = Police())
            police->GetGroup(kPoliceChannel).ClearGroup();
    }
}

void DestroyCivilianTrafficNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (const PositionedObject* const volume = VolumeObject(m_volume))
        ClearVolume(*volume);
    else
        ClearEverywhere();
    Succeed(proceed, outcome);
}

void DestroyPedestriansNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_volume = ReadActor(reader, "Volume");
}

void DestroyPedestriansNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    PedestrianManagerService* const pedestrians = PedestrianManagerService::Current();
    const PositionedObject* const volume = VolumeObject(m_volume);
    if (pedestrians != nullptr && volume != nullptr)
    {
        Matrix44 matrix = Matrix44::Identity();
        volume->GetMatrix(matrix);
        const float radius = volume->GetRadius();
        std::array<Pedestrian*, kMaxPedestrians> found{};
        // One run releases at most 128 pedestrians, matched by squared radius alone; the volume's
        // height plays no part.
        const uint32_t count =
            pedestrians->FindNearestPedestrians(matrix.m_rows[3], radius * radius, found.data(), kMaxPedestrians);
        for (uint32_t i = 0; i < count && i < kMaxPedestrians; ++i)
            pedestrians->ReleasePedestrian(found[i]);
    }
    else if (pedestrians != nullptr)
        pedestrians->ReleaseAll();
    Succeed(proceed, outcome);
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<DestroyCivilianTrafficNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<DestroyPedestriansNode, EObjectPool_MissionNodesA>();
}};
