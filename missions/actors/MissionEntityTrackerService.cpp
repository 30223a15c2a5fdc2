/*
 * Holds four bounded lists and one mission vehicle, and works them off in Update. Pending
 * instances become held objects once their world object exists; held objects are queued by
 * DisposeHeld and disposed of at a later Update. Area objects are only watched: leaving that list
 * destroys nothing. The held vehicle and the held model are kept apart from the lists, each with
 * flags for what was requested, so that a release gives back just that. Objects can take
 * themselves off the lists while a loop runs, so the loops that dispose or remove go over copies.
 */
#include "missions/actors/MissionEntityTrackerService.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/StreamingArea.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace
{
// Adding a value twice changes nothing. A full list drops the new entry with a message on stderr,
// so a caller that must know has to look for it afterwards, as KeepObject does.
template <typename List, typename T>
void AddOnce(List& list, const T& value, const char* what)
{
    if (list.Find(value) != list.End())
        return;
    if (list.PushBack(value) == nullptr)
        std::fprintf(stderr, "Mission entity tracker: the %s list is full (%u); an entry is dropped\n", what,
                     unsigned(MissionEntityTrackerService::kMaxEntries));
}

/// An object of a mission that still runs is that mission's own (free roam's vehicles while
/// another mission starts or is retried): the tracker disposes only of objects left behind.
bool IsOfRunningMission(const MissionEntityStreamingOps& object)
{
    // A negative id belongs to no running mission, and without the mission system no object counts
    // as one of a running mission, so both may be disposed of.
    const int32_t id = object.GetTrackedMissionId();
    const auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return id >= 0 && missions != nullptr && missions->IsMissionActive(id);
}

// Copies the list so that a loop can go on while entries are removed from the original. The copy
// can hold entries that have since left the list.
template <typename List>
auto Snapshot(List& list)
{
    std::vector<typename std::remove_reference_t<decltype(*list.begin())>> copy;
    for (auto& value : list)
        copy.push_back(value);
    return copy;
}
} // namespace

MissionEntityTrackerService::~MissionEntityTrackerService()
{
    // Only the installed tracker clears the pointer; destroying another instance leaves the
    // installed one in place.
    if (&MissionEntityTracker::Get() == this)
        MissionEntityTracker::Set(nullptr);
}

MissionEntityTrackerService& MissionEntityTrackerService::Global()
{
    // Made at the first call, so the registration below can use it whatever the order in which
    // static objects are initialised.
    static MissionEntityTrackerService s_tracker;
    return s_tracker;
}

namespace
{
/// The program's tracker is in place from its start.
const StaticRegistration s_registration{[] { MissionEntityTracker::Set(&MissionEntityTrackerService::Global()); }};
} // namespace

void MissionEntityTrackerService::HeldVehicle::GetPosition(float& x, float& z) const
{
    x = 0.0f;
    z = 0.0f;
    if (m_vehicle == nullptr)
        return;
    Vector4 position;
    m_vehicle->GetPosition(position);
    x = position.x;
    z = position.z;
}

void MissionEntityTrackerService::Update()
{
    // 1. The objects queued for disposal leave the held list and are disposed of.
    for (MissionEntityStreamingOps* const object : Snapshot(m_toDelete))
    {
        // The object leaves both lists before DisposeTracked, which may delete it: a
        // MissionVehicleBase without an owner does so. The pointer must not be used after that
        // call.
        m_held.RemoveValue(object);
        m_toDelete.RemoveValue(object);
        object->DisposeTracked();
    }
    m_toDelete.Clear();

    // 2. Area objects out of the world, or whose area completes, need no more watching.
    for (MissionEntityStreamingOps* const object : Snapshot(m_areaObjects))
    {
        // An entry taken off the list since the copy was made is passed over before its pointer is
        // used.
        if (m_areaObjects.Find(object) == m_areaObjects.End())
            continue;
        if (!object->IsTrackedInWorld() || object->GetStreamingAreaLink().Complete())
            m_areaObjects.RemoveValue(object);
    }

    // 3. Pending instances are asked for their world objects until they have them.
    for (const PendingInstance pending : Snapshot(m_pending))
    {
        if (m_pending.Find(pending) == m_pending.End())
            continue;
        // Without a world object yet, the instance stays on the list and is asked again at the
        // next update.
        if (pending.m_instance->CreateWorldObject() == nullptr)
            continue;
        // An instance whose world object is not a tracked one just leaves the pending list.
        if (MissionEntityStreamingOps* const object = pending.m_instance->GetTrackedObject())
            AddOnce(m_held, object, "held object");
        m_pending.RemoveValue(pending);
    }

    // 4. A held vehicle model is let go once the player is well away from its point.
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    if (m_heldModel >= 0 && world != nullptr && world->GetPlayerPosition(player))
    {
        const float dx = player.x - m_heldModelPoint.x;
        const float dy = player.y - m_heldModelPoint.y;
        const float dz = player.z - m_heldModelPoint.z;
        // Squared distances are compared, height included: 50 m off in both x and z gives 5000,
        // above 4900, and lets the model go; 40 m in both gives 3200 and keeps it.
        if (dx * dx + dy * dy + dz * dz > kHeldModelReleaseDistanceSq)
            ReleaseHeldVehicleModel();
    }
}

void MissionEntityTrackerService::ReleaseAll()
{
    // Unlike DisposeHeld, this disposes at once and does not spare the objects of a running
    // mission.
    for (MissionEntityStreamingOps* const object : Snapshot(m_held))
        object->DisposeTracked();
    m_held.Clear();
    m_toDelete.Clear();
    m_areaObjects.Clear();
    m_pending.Clear();
    ReleaseHeldVehicleModel();
    ReleaseHeldVehicle();
}

void MissionEntityTrackerService::AddPendingObject(MissionEntityStreamingOps* object)
{
    if (object != nullptr)
        AddOnce(m_areaObjects, object, "area object");
}

// A vehicle's destructor calls this, so that no list keeps a pointer to it. Pending entries are
// instances and have their own removal.
void MissionEntityTrackerService::RemoveObject(MissionEntityStreamingOps* object)
{
    m_held.RemoveValue(object);
    m_toDelete.RemoveValue(object);
    m_areaObjects.RemoveValue(object);
}

void MissionEntityTrackerService::AddPendingInstance(EntityInstance* instance, bool blocking)
{
    // Entries are compared by instance alone, so adding an instance again keeps the blocking flag
    // it was first given.
    if (instance != nullptr)
        AddOnce(m_pending, PendingInstance{instance, blocking}, "pending instance");
}

void MissionEntityTrackerService::RemovePendingInstance(EntityInstance* instance)
{
    // The flag passed here does not matter, since the comparison looks only at the instance.
    m_pending.RemoveValue(PendingInstance{instance, false});
}

bool MissionEntityTrackerService::HasBlockingPending()
{
    for (const PendingInstance& pending : m_pending)
        if (pending.m_blocking)
            return true;
    return false;
}

bool MissionEntityTrackerService::KeepObject(MissionEntityStreamingOps* object)
{
    if (object == nullptr)
        return false;
    AddOnce(m_held, object, "held object");
    // True also when the object was held already; false when the list was full. LetGoOfOwner
    // relies on this to know whether the tracker has taken the vehicle over.
    return m_held.Find(object) != m_held.End();
}

void MissionEntityTrackerService::QueueDelete(MissionEntityStreamingOps* object)
{
    if (object != nullptr)
        AddOnce(m_toDelete, object, "disposal");
}

bool MissionEntityTrackerService::IsNear(const Vector4& position, const Vector4& point, float radiusSq,
                                         float heightBand)
{
    // The zone is an upright cylinder, with its height limit included and its radius not: for a
    // squared radius of 25, offsets of 3 and 4 give 25 and are outside, 3 and 3 give 18 and are
    // inside.
    const float dx = position.x - point.x;
    const float dz = position.z - point.z;
    return std::fabs(position.y - point.y) <= heightBand && dx * dx + dz * dz < radiusSq;
}

void MissionEntityTrackerService::DisposeArea(MissionEntityStreamingOps* object)
{
    // The area releases its members from the lists when none is in use; they are disposed of then.
    StreamingAreaLink& link = object->GetStreamingAreaLink();
    // The members are collected before IsWaiting is asked, so what that call does to the area
    // cannot shorten the list.
    std::vector<MissionEntityStreamingOps*> members;
    if (const StreamingAreaObject* const area = link.GetArea())
        for (uint32_t i = 0; i < area->LinkCount(); ++i)
            members.push_back(area->GetEntity(i));
    else
        members.push_back(object);
    if (link.IsWaiting(true))
        return;
    // The mission is checked for each member, because DisposeHeld checked only the object that led
    // to this area.
    for (MissionEntityStreamingOps* const member : members)
        if (member != nullptr && !IsOfRunningMission(*member))
            QueueDelete(member);
}

void MissionEntityTrackerService::DisposeHeld(const Vector4* point, float radiusSq, float heightBand)
{
    for (MissionEntityStreamingOps* const object : Snapshot(m_held))
    {
        if (m_held.Find(object) == m_held.End() || IsOfRunningMission(*object))
            continue;
        // This test comes before the point is looked at: an object out of the world is queued
        // unless it is in use.
        if (!object->IsTrackedInWorld())
        {
            if (!object->IsTrackedInUse())
                QueueDelete(object);
            continue;
        }
        if (point != nullptr)
        {
            Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
            // An object that cannot tell its position is left alone when a point is given.
            if (!object->GetTrackedPosition(position.x, position.y, position.z) ||
                !IsNear(position, *point, radiusSq, heightBand))
                continue;
        }
        DisposeArea(object);
    }
}

void MissionEntityTrackerService::OnMissionStarting(bool clearAreaObjects)
{
    // Without a point the radius and height are not read.
    DisposeHeld(nullptr, 0.0f, 0.0f);
    if (clearAreaObjects)
        m_areaObjects.Clear();
}

void MissionEntityTrackerService::DisposeHeldObjectsNear(const Vector4& point, float radiusSq, float heightBand)
{
    // Held objects are only queued here and go at the next update, while the held vehicle below is
    // released at once.
    DisposeHeld(&point, radiusSq, heightBand);
    VehicleBody* const vehicle = m_heldVehicle.m_vehicle;
    if (vehicle == nullptr)
        return;
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    // The vehicle stays while the player sits in it or is linked to it.
    if (player != nullptr && (player->GetCurrentVehicle() == vehicle || player->GetLinkedVehicle() == vehicle))
        return;
    Vector4 position;
    vehicle->GetPosition(position);
    if (IsNear(position, point, radiusSq, heightBand))
        ReleaseHeldVehicle();
}

void MissionEntityTrackerService::RemoveMissionAreaObjects(int32_t missionId)
{
    for (MissionEntityStreamingOps* const object : Snapshot(m_areaObjects))
    {
        const int32_t id = object->GetTrackedMissionId();
        // Objects with the id -1 go too, whichever mission is named.
        if (id == missionId || id == -1)
            m_areaObjects.RemoveValue(object);
    }
}

void MissionEntityTrackerService::ReleaseModel(uint16_t model)
{
    // Priority 0 takes back the priority 1 set by SpawnHeldVehicle or RequestHeldVehicleModel.
    if (auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        spooler->SetEntityPriority(EResourceKind_Vehicle, model, 0);
}

VehicleBody* MissionEntityTrackerService::SpawnHeldVehicle(VehicleBody*& out, uint16_t model,
                                                           const HeldVehicleSetup& setup, float radius)
{
    // The old vehicle has to go first: there is one record for both, and if both have the same
    // model, a later release would set the new request back to 0.
    ReleaseHeldVehicle();
    out = nullptr;
    if (auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->SetEntityPriority(EResourceKind_Vehicle, model, 1);
        m_heldVehicle.m_modelRequested = true;
    }
    m_heldVehicle.m_model = model;
    VehicleSystem* const vehicles = VehicleSystem::Get();
    // SpawnVehicle can change the model it is passed, so it gets a copy; m_model keeps the
    // requested one, whose priority must be given back.
    uint32_t made = model;
    VehicleBody* const vehicle =
        vehicles != nullptr ? vehicles->SpawnVehicle(made, setup.m_position, setup.m_heading, true, true, false)
                            : nullptr;
    if (vehicle == nullptr)
    {
        // No vehicle was made, but the model may have been requested, and this gives it back.
        ReleaseHeldVehicle();
        return nullptr;
    }
    m_heldVehicle.m_vehicle = vehicle;
    if (auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
        offered->Add(vehicle, nullptr);
    if (StreamViewerTracker* const viewers = GetStreamViewerTracker())
    {
        // The record is both the area and its listener, and the same pair must be passed when the
        // area is removed.
        viewers->AddAreaOfInterest(&m_heldVehicle, &m_heldVehicle, radius, radius, true);
        m_heldVehicle.m_areaAdded = true;
    }
    out = vehicle;
    return vehicle;
}

// The flags and null checks let this run on a half-made or empty record, so it can be called
// repeatedly.
void MissionEntityTrackerService::ReleaseHeldVehicle()
{
    HeldVehicle& held = m_heldVehicle;
    if (held.m_vehicle != nullptr)
    {
        if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
            police->ForgetEntity(held.m_vehicle);
        if (auto* const offered = GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider))
            offered->Remove(held.m_vehicle);
    }
    if (held.m_modelRequested)
        ReleaseModel(held.m_model);
    held.m_modelRequested = false;
    if (held.m_areaAdded)
        if (StreamViewerTracker* const viewers = GetStreamViewerTracker())
            viewers->RemoveAreaOfInterest(&held, &held);
    held.m_areaAdded = false;
    // The body goes last: the calls above still pass its pointer, and the area reads its position
    // through it.
    if (held.m_vehicle != nullptr)
        if (VehicleSystem* const vehicles = VehicleSystem::Get())
            vehicles->Release(held.m_vehicle);
    held.m_vehicle = nullptr;
}

void MissionEntityTrackerService::SetHeldVehicleModel(int32_t model, const Vector4& point)
{
    // The same model again keeps its request and only moves the point. This method requests
    // nothing itself.
    if (model != m_heldModel)
        ReleaseHeldVehicleModel();
    m_heldModel = model;
    m_heldModelPoint = point;
}

void MissionEntityTrackerService::RequestHeldVehicleModel(int32_t model)
{
    // The kept point is not changed here, and Update measures the player's distance from it, so
    // SetHeldVehicleModel has to supply the right one before the next update.
    ReleaseHeldVehicleModel();
    m_heldModel = model;
    if (model < 0)
        return;
    if (auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->SetEntityPriority(EResourceKind_Vehicle, uint16_t(model), 1);
        m_heldModelRequested = true;
    }
}

void MissionEntityTrackerService::ReleaseHeldVehicleModel()
{
    // Only a request made here is given back: the spooler reports releases it never had.
    if (m_heldModelRequested && m_heldModel >= 0)
        ReleaseModel(uint16_t(m_heldModel));
    m_heldModelRequested = false;
    m_heldModel = -1;
}
