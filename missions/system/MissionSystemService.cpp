/*
 * Owns the loaded missions in a fixed array of slots and runs their nodes, entity updates and
 * drawing. A loader obtains a mission through CreateChunkResource; letting it go only marks the
 * slot, and Update deletes the mission at its end. As the missions' host, the service also builds
 * and tears down their contents and passes status changes and endings to the progress tree. While
 * nodes or entity updates run, m_runningDepth is above zero and reactivations are queued, because
 * rebuilding a mission's contents deletes objects that may be in the middle of a call.
 */
#include "missions/system/MissionSystemService.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "world/seams/MissionProgressTree.h"
#include "missions/graph/ActiveNodeSet.h"
#include "missions/graph/MissionNodeGraph.h"
#include "missions/system/MissionActorInstances.h"
#include "missions/system/EntityUpdateLists.h"
#include "render/services/ViewTextTarget.h"

#include <cstdio>
#include <new>

namespace
{
struct PoolReservation
{
    int m_pool;
    int m_count;
};

/// The pools mission objects come from, in the order they are released.
constexpr PoolReservation kPools[] = {
    {24, 1},
    {EObjectPool_MissionNodeLists, 8},
    {28, 4},
    {EObjectPool_StreamingAreas, 64},
    {35, 256},
    {33, 64},
    {34, 64},
    {32, 64},
    {31, 102},
    {30, 574},
    {EObjectPool_MissionNodesC, 9},
    {EObjectPool_MissionNodesB, 389},
    {EObjectPool_MissionNodesA, 1841},
};
constexpr int kPoolCount = int(sizeof kPools / sizeof kPools[0]);

/// Which of the pools this service reserved (another owner's reservation is left alone).
bool s_reserved[kPoolCount] = {};
} // namespace

// A pool for which Reserve answers null keeps a false flag, so the destructor does not release it.
// The host is set last, once the pools and the entity lists are there for the missions to use.
MissionSystemService::MissionSystemService()
{
    // Reserved from the last to the first, so that they are released in the table's order.
    for (int i = kPoolCount - 1; i >= 0; --i)
        s_reserved[i] = ObjectPool::Reserve(kPools[i].m_pool, kPools[i].m_count) != nullptr;
    m_entityLists = StoreCreatedService<EntityUpdateLists>(EWorldService_EntityUpdateLists);
    MissionInstance::SetHost(this);
}

// The order matters: the missions are deleted while the host is still set, and the pools are
// released last because mission objects come from them.
MissionSystemService::~MissionSystemService()
{
    DestroyService<EntityUpdateLists>(EWorldService_EntityUpdateLists);
    m_entityLists = nullptr;
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        DeleteObject(m_slots[i].m_mission);
        m_slots[i].m_mission = nullptr;
    }
    m_slotCount = 0;
    MissionInstance::SetHost(nullptr);
    for (int i = 0; i < kPoolCount; ++i)
    {
        if (s_reserved[i])
            ObjectPool::Release(kPools[i].m_pool);
        s_reserved[i] = false;
    }
}

// The service keeps ownership of the mission it hands out. Null means that the slots are full or
// that the heap has no room.
ChunkInterface* MissionSystemService::CreateChunkResource()
{
    if (m_slotCount >= kSlotCapacity)
    {
        std::fprintf(stderr, "Mission slots full: %d missions; another is not loaded\n", kSlotCapacity);
        return nullptr;
    }
    MissionInstance* const mission = new (std::nothrow) MissionInstance();
    if (mission == nullptr)
        return nullptr;
    m_slots[m_slotCount++] = Slot{kSlotInUse, -1, mission};
    return mission;
}

void MissionSystemService::ReleaseChunkResource(ChunkInterface* chunk)
{
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        // The cast brings both pointers to the same base class, whose address may differ from that
        // of the whole mission.
        if (chunk != nullptr && static_cast<ChunkInterface*>(m_slots[i].m_mission) == chunk)
            m_slots[i].m_state = kSlotToRelease;
    }
}

// Clears the loader's own pointer as well, since the marked mission is deleted at the end of a
// later or current Update.
void MissionSystemService::Receiver::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    m_system.ReleaseChunkResource(chunk);
    chunk = nullptr;
}

// Closes the gap and keeps the order: with four slots, removing index 1 moves slots 2 and 3 to 1
// and 2, and slot 3 is blanked. Indices above the removed one are therefore no longer valid.
void MissionSystemService::RemoveSlot(int32_t index)
{
    DeleteObject(m_slots[index].m_mission);
    for (int32_t i = index + 1; i < m_slotCount; ++i)
        m_slots[i - 1] = m_slots[i];
    --m_slotCount;
    m_slots[m_slotCount] = Slot{};
}

// Slots whose mission is not loaded are passed over; m_activated is set even when nothing was
// activated.
void MissionSystemService::ActivateAll()
{
    for (int32_t i = m_slotCount - 1; i >= 0; --i)
    {
        if (m_slots[i].m_mission->IsLoaded())
            m_slots[i].m_mission->Activate();
    }
    m_activated = true;
}

void MissionSystemService::DeactivateAll()
{
    // The lists go first: they hold bare pointers to entity instances, which deactivating the
    // missions deletes.
    if (m_entityLists != nullptr)
        m_entityLists->Clear();
    for (int32_t i = m_slotCount - 1; i >= 0; --i)
    {
        if (m_slots[i].m_mission->IsLoaded())
            m_slots[i].m_mission->Deactivate(false);
    }
}

// One step: the missions themselves, then the entity updates, then the reactivations those asked
// for, and finally the deletion of released missions. Deleting last keeps the slot indices steady
// during the loops before it.
void MissionSystemService::Update()
{
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        if (m_slots[i].m_state != kSlotToRelease && m_slots[i].m_mission->IsActive())
            m_slots[i].m_mission->Update();
    }
    if (m_entityLists != nullptr)
    {
        // The raised depth makes ReactivateMission queue its work until the pass is over and the
        // lists have applied their removals.
        ++m_runningDepth;
        m_entityLists->UpdateAll();
        --m_runningDepth;
        ApplyDeferredReactivations();
    }
    // Runs backwards because RemoveSlot shifts later slots down; those have already been looked
    // at, so none is skipped.
    for (int32_t i = m_slotCount - 1; i >= 0; --i)
    {
        if (m_slots[i].m_state == kSlotToRelease)
            RemoveSlot(i);
    }
}

// Runs the nodes of the active missions once, without the missions' own Update and without the
// entity lists. Released slots are left for the next Update to delete.
void MissionSystemService::RunOpeningPass()
{
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        if (m_slots[i].m_state != kSlotToRelease && m_slots[i].m_mission->IsActive())
            UpdateNodes(*m_slots[i].m_mission);
    }
}

void MissionSystemService::Draw(RenderView& view)
{
    if (m_entityLists != nullptr)
        m_entityLists->DrawAll(view);
    ViewTextTarget target(view);
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        if (m_slots[i].m_mission->IsActive())
            m_slots[i].m_mission->Draw(&target);
    }
}

// Searches from the newest slot, so with the same id loaded twice the later one is found.
MissionInstance* MissionSystemService::FindLoaded(int32_t id) const
{
    for (int32_t i = m_slotCount - 1; i >= 0; --i)
    {
        MissionInstance* const mission = m_slots[i].m_mission;
        if (mission->IsLoaded() && mission->GetCurrentMissionId() == id)
            return mission;
    }
    return nullptr;
}

// Activates all loaded missions with the id, not just the first found, and tells the tracker
// before each activation. False means that none was loaded.
bool MissionSystemService::ActivateMission(int32_t id)
{
    bool found = false;
    for (int32_t i = m_slotCount - 1; i >= 0; --i)
    {
        MissionInstance* const mission = m_slots[i].m_mission;
        if (!mission->IsLoaded() || mission->GetCurrentMissionId() != id)
            continue;
        MissionEntityTracker::Get().OnMissionStarting(true);
        mission->Activate();
        found = true;
    }
    return found;
}

// The first loaded slot with the id decides; FindActiveMission instead passes over inactive ones
// and goes on searching.
bool MissionSystemService::IsMissionActive(int32_t id) const
{
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        const MissionInstance* const mission = m_slots[i].m_mission;
        if (mission->IsLoaded() && mission->GetCurrentMissionId() == id)
            return mission->IsActive();
    }
    return false;
}

void MissionSystemService::DeactivateMission(int32_t id, bool keepAnimation)
{
    if (MissionInstance* const mission = FindLoaded(id))
        mission->Deactivate(keepAnimation);
}

// Starts a loaded mission again, at once or, while nodes or entities are running, after they
// finish. True can thus mean that the request was taken but not yet carried out; false means that
// the mission is not loaded.
bool MissionSystemService::ReactivateMission(int32_t id, bool resetTracker, bool deactivateFirst)
{
    MissionInstance* const mission = FindLoaded(id);
    if (mission == nullptr)
        return false;
    if (m_runningDepth > 0)
    {
        for (int32_t i = 0; i < m_deferredCount; ++i)
            if (m_deferred[i].m_id == id)
            {
                // Requests for the same id merge into one, and a flag set by either stays set: a
                // reset-only request followed by a deactivate-first one yields a single
                // reactivation with both.
                m_deferred[i].m_resetTracker = m_deferred[i].m_resetTracker || resetTracker;
                m_deferred[i].m_deactivateFirst = m_deferred[i].m_deactivateFirst || deactivateFirst;
                return true;
            }
        if (m_deferredCount < kSlotCapacity)
            m_deferred[m_deferredCount++] = DeferredReactivation{id, resetTracker, deactivateFirst};
        return true;
    }
    if (deactivateFirst)
        mission->Deactivate(true);
    mission->Activate();
    // Here the tracker is told after the activation and with false, whereas ActivateMission tells
    // it before and with true.
    if (resetTracker)
        MissionEntityTracker::Get().OnMissionStarting(false);
    return true;
}

// A slot number outside the used range gives null, as does a mission that is not active. Numbers
// shift down when an earlier slot is removed, so don't keep one across an Update.
MissionInstance* MissionSystemService::GetActiveMission(int32_t slot) const
{
    if (slot < 0 || slot >= m_slotCount)
        return nullptr;
    MissionInstance* const mission = m_slots[slot].m_mission;
    return mission->IsLoaded() && mission->IsActive() ? mission : nullptr;
}

MissionInstance* MissionSystemService::FindActiveMission(int32_t id) const
{
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        MissionInstance* const mission = m_slots[i].m_mission;
        if (mission->IsLoaded() && mission->IsActive() && mission->GetCurrentMissionId() == id)
            return mission;
    }
    return nullptr;
}

// Works on the list of ids filled by AddEntity, not on the mission slots. One occurrence is taken
// out per call, so an id added twice stays listed once.
void MissionSystemService::ReleaseSlot(uint16_t id)
{
    for (int32_t i = 0; i < m_idCount; ++i)
    {
        if (m_ids[i] != id)
            continue;
        for (int32_t j = i + 1; j < m_idCount; ++j)
            m_ids[j - 1] = m_ids[j];
        --m_idCount;
        return;
    }
}

// A full list costs only the listing: the base class still receives the id and its answer is
// returned.
bool MissionSystemService::AddEntity(uint16_t id, int mode)
{
    if (m_idCount >= kIdCapacity)
        std::fprintf(stderr, "Mission id list full: %d ids; mission %u is not listed\n", kIdCapacity, unsigned(id));
    else
        m_ids[m_idCount++] = id;
    return SpoolKindOwner::AddEntity(id, mode);
}

// Tears down what the mission already had, so a repeated call starts afresh. The active set may be
// null when the heap has no room; UpdateNodes and EmptyActiveNodes check for that.
void MissionSystemService::CreateContents(MissionInstance& mission)
{
    DestroyContents(mission);
    auto* const active = new (std::nothrow) ActiveNodeSet();
    mission.SetActiveNodes(active);
    // The instances first: the nodes' actor references resolve through them.
    CreateInstances(mission.Actors());
    InitialiseInstances(mission.Actors(), mission.ActorProperties(), &mission);
    // When the nodes cannot be created none is initialised, while the instances and the active set
    // stay until DestroyContents.
    if (!CreateNodes(mission.Nodes(), mission.WireCollections()))
        return;
    InitialiseNodes(mission.Nodes(), mission.WireCollections(), mission.NodeProperties(), &mission);
}

bool MissionSystemService::StartFirstNode(MissionInstance& mission)
{
    return StartMission(mission.Nodes());
}

// Takes things down from user to used: the active set lets go of the nodes before they are
// destroyed, and the nodes go before the instances they refer to. The pointer is set to null at
// the end, so a second call finds no set to delete.
void MissionSystemService::DestroyContents(MissionInstance& mission)
{
    MissionEntityTracker::Get().RemoveMissionAreaObjects(mission.GetCurrentMissionId());
    EmptyActiveNodes(mission);
    DestroyNodes(mission.Nodes(), mission.WireCollections());
    ReleaseInstances(mission.Actors());
    delete mission.GetActiveNodes();
    mission.SetActiveNodes(nullptr);
}

// Pending changes are applied before the run, so that earlier requests count in this step, and
// again after it for those the nodes made meanwhile. The set stays in place throughout, as
// reactivations wait until the depth is back down.
void MissionSystemService::UpdateNodes(MissionInstance& mission)
{
    ActiveNodeSet* const active = mission.GetActiveNodes();
    if (active == nullptr)
        return;
    ++m_runningDepth;
    active->ApplyPending();
    active->RunDue();
    active->ApplyPending();
    --m_runningDepth;
    ApplyDeferredReactivations();
}

void MissionSystemService::ApplyDeferredReactivations()
{
    // With nested runs only the outermost one, which brings the depth back to zero, goes on to the
    // queue.
    if (m_runningDepth > 0)
        return;
    // A reactivation may ask for another; each one is taken from the front as it runs.
    while (m_deferredCount > 0)
    {
        // Copied and taken off the queue before it runs: a nested call would otherwise find the
        // same request at the front and run it again.
        const DeferredReactivation next = m_deferred[0];
        for (int32_t i = 1; i < m_deferredCount; ++i)
            m_deferred[i - 1] = m_deferred[i];
        --m_deferredCount;
        (void)ReactivateMission(next.m_id, next.m_resetTracker, next.m_deactivateFirst);
    }
}

void MissionSystemService::EmptyActiveNodes(MissionInstance& mission)
{
    if (ActiveNodeSet* const active = mission.GetActiveNodes())
        active->Clear();
}

// Answers false without a tree, just as when the tree refuses the change.
bool MissionSystemService::SetMissionStatus(int32_t missionId, int32_t status)
{
    MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr && tree->SetStatus(missionId, status, true);
}

void MissionSystemService::OnMissionEnd(MissionInstance& mission)
{
    if (MissionProgressTree* const tree = MissionProgressTree::Get())
        tree->OnMissionEnd(mission.GetCurrentMissionId());
}

void MissionSystemService::CloseMission(MissionInstance& mission)
{
    if (MissionProgressTree* const tree = MissionProgressTree::Get())
        tree->CloseMission(mission.GetCurrentMissionId());
}

// Goes by the mission's id, so nothing happens unless a mission with that id is loaded.
void MissionSystemService::DeactivateMission(MissionInstance& mission, bool keepAnimation)
{
    DeactivateMission(mission.GetCurrentMissionId(), keepAnimation);
}

// A running node may ask this for its own mission: the request is then queued, with neither a
// deactivation first nor a call to the tracker.
void MissionSystemService::ReactivateMission(MissionInstance& mission)
{
    ReactivateMission(mission.GetCurrentMissionId(), false, false);
}

// Registers just the creator at program start; the pools are reserved when the service itself is
// made.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<MissionSystemService, MissionSystem>, EWorldService_MissionSystem); }};
