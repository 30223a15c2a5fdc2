/*
 * Hands out reference-counted pilots, chase targets and avoid targets for entities and passes what
 * they should do to the vehicle AI manager on one channel. The three getters share one template
 * that finds an entity's live object in a small list or builds it in a pool. The start and stop
 * calls work on objects from those getters and change no reference counts. The release calls drop
 * references, and an object that runs out is taken off the channel, then off its list, then
 * deleted.
 */
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"

#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/WorldServiceIds.h"

#include <algorithm>

template <class T, uint32_t N>
T* AiBehaviourManagerService::List<T, N>::Find(const EntityInstance* entity) const
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_items[i]->GetEntity() == entity)
            return m_items[i];
    return nullptr;
}

template <class T, uint32_t N>
void AiBehaviourManagerService::List<T, N>::Remove(const T* item)
{
    // Only the first m_count slots are live, so the search ends there and an item that is not
    // listed changes nothing.
    T** const end = m_items.data() + m_count;
    T** const at = std::find(m_items.data(), end, item);
    if (at == end)
        return;
    // Closes the gap without changing the order. Removing A from A, B, C first gives B, C, C; the
    // count then falls to 2 and the freed last slot becomes null.
    std::copy(at + 1, end, at);
    m_items[--m_count] = nullptr;
}

template <class T, uint32_t N>
T* AiBehaviourManagerService::Get(List<T, N>& list, int pool, EntityInstance* entity)
{
    if (entity == nullptr)
        return nullptr;
    // Looked up before the capacity test, so a full list still serves an entity it already holds.
    if (T* const existing = list.Find(entity))
    {
        existing->AddReference();
        return existing;
    }
    // Both limits are tested before anything is allocated, and the caller gets null when either is
    // reached.
    if (list.m_count >= N || ObjectPool::FreeCount(pool) <= 0)
        return nullptr;
    void* const memory = ObjectPool::Allocate(pool);
    if (memory == nullptr)
        return nullptr;
    T* const made = new (memory) T();
    // Initialise sets the count to 1, which is the caller's reference, so AddReference is not
    // called for a new object.
    made->Initialise(*entity);
    list.m_items[list.m_count++] = made;
    return made;
}

VehicleAiManagerService* AiBehaviourManagerService::Manager()
{
    return GetVehicleAiManager();
}

AiBehaviourManagerService::AiBehaviourManagerService()
{
    // Each pool is reserved with the same count that bounds its list.
    ObjectPool::Reserve(EBehaviourPool_AiPilot, int(kPilotCount));
    ObjectPool::Reserve(EBehaviourPool_AiChaseTarget, int(kChaseTargetCount));
    ObjectPool::Reserve(EBehaviourPool_AiAvoidTarget, int(kAvoidTargetCount));
}

AiBehaviourManagerService::~AiBehaviourManagerService()
{
    // Nothing on the missions' channel may keep a record or target that goes with its pool.
    while (m_pilots.m_count > 0)
        ReleasePilot(m_pilots.m_items[0]);
    // Destroying item 0 moves the others down and lowers the count, so the loop ends. Reference
    // counts are not consulted here.
    while (m_chaseTargets.m_count > 0)
        DestroyChaseTarget(m_chaseTargets.m_items[0]);
    while (m_avoidTargets.m_count > 0)
        DestroyAvoidTarget(m_avoidTargets.m_items[0]);
    // The pools go last because the objects deleted above were built in their memory.
    ObjectPool::Release(EBehaviourPool_AiAvoidTarget);
    ObjectPool::Release(EBehaviourPool_AiChaseTarget);
    ObjectPool::Release(EBehaviourPool_AiPilot);
}

AiPilot* AiBehaviourManagerService::GetPilot(EntityInstance* entity)
{
    return Get(m_pilots, EBehaviourPool_AiPilot, entity);
}

AiChaseTarget* AiBehaviourManagerService::GetChaseTarget(EntityInstance* entity)
{
    return Get(m_chaseTargets, EBehaviourPool_AiChaseTarget, entity);
}

AiAvoidTarget* AiBehaviourManagerService::GetAvoidTarget(EntityInstance* entity)
{
    return Get(m_avoidTargets, EBehaviourPool_AiAvoidTarget, entity);
}

void AiBehaviourManagerService::StartChase(AiPilot* pilot, AiChaseTarget* target)
{
    VehicleAiManagerService* const manager = Manager();
    if (manager == nullptr || pilot == nullptr || target == nullptr)
        return;
    AiControlRecord* const record = &pilot->GetRecord();
    // The pursuit is set only once the manager has accepted both the record and the target on this
    // channel; a refusal of either ends the call quietly.
    if (manager->RegisterVehicle(record, kChannel) && manager->AddTarget(&target->GetTargetRef(), kChannel))
        manager->SetPursuit(record, &target->GetTargetRef(), kChannel);
}

void AiBehaviourManagerService::StartAvoid(AiPilot* pilot, AiAvoidTarget* target)
{
    VehicleAiManagerService* const manager = Manager();
    if (manager == nullptr || pilot == nullptr || target == nullptr)
        return;
    AiControlRecord* const record = &pilot->GetRecord();
    if (manager->RegisterVehicle(record, kChannel) && manager->AddAvoidTarget(&target->GetTargetRef(), kChannel))
        manager->SetAvoidTarget(record, &target->GetTargetRef(), kChannel);
}

void AiBehaviourManagerService::StopAvoid(AiPilot* pilot, AiAvoidTarget* target)
{
    VehicleAiManagerService* const manager = Manager();
    if (manager == nullptr || pilot == nullptr || target == nullptr)
        return;
    // The record is released but not unregistered, and neither object loses a reference; that is
    // left to ReleaseAvoid.
    manager->ReleaseVehicle(&pilot->GetRecord(), kChannel);
    manager->ClearAvoidTarget(&pilot->GetRecord(), &target->GetTargetRef(), kChannel);
}

void AiBehaviourManagerService::StopPursuit(AiPilot* pilot)
{
    VehicleAiManagerService* const manager = Manager();
    if (manager == nullptr || pilot == nullptr)
        return;
    // The record has to be accepted on the channel before it is asked to leave its pursuit.
    if (manager->RegisterVehicle(&pilot->GetRecord(), kChannel))
        manager->LeavePursuit(&pilot->GetRecord(), kChannel);
}

bool AiBehaviourManagerService::HaltPilot(EntityInstance* entity)
{
    AiPilot* const pilot = m_pilots.Find(entity);
    if (pilot == nullptr || entity == nullptr)
        return false;
    // The result says whether the entity has a pilot, not whether a vehicle stopped: without a
    // manager it is still true. The pilot gains no reference from this lookup.
    if (VehicleAiManagerService* const manager = Manager())
        manager->HaltVehicle(&pilot->GetRecord(), kChannel);
    return true;
}

void AiBehaviourManagerService::ReleasePilot(AiPilot* pilot)
{
    if (pilot == nullptr)
        return;
    if (VehicleAiManagerService* const manager = Manager())
    {
        // The record is a member of the pilot, so the manager has to let go of it before the pilot
        // is deleted.
        manager->ReleaseVehicle(&pilot->GetRecord(), kChannel);
        manager->UnregisterVehicle(&pilot->GetRecord(), kChannel);
    }
    m_pilots.Remove(pilot);
    DeleteObject(pilot);
}

// With two users of one pilot the count is 2: the first release leaves 1 and the pilot stays, the
// second reaches 0 and frees it. The pilot is handled before the target, so a record on its last
// reference leaves the channel ahead of the target.
void AiBehaviourManagerService::ReleaseChase(AiPilot* pilot, AiChaseTarget* target)
{
    if (pilot != nullptr && pilot->DropReference() <= 0)
        ReleasePilot(pilot);
    if (target != nullptr && target->DropReference() <= 0)
        DestroyChaseTarget(target);
}

void AiBehaviourManagerService::ReleaseAvoid(AiPilot* pilot, AiAvoidTarget* target)
{
    if (pilot != nullptr && pilot->DropReference() <= 0)
        ReleasePilot(pilot);
    if (target != nullptr && target->DropReference() <= 0)
        DestroyAvoidTarget(target);
}

// The target must not be null. Without a manager it still leaves the list and is deleted.
void AiBehaviourManagerService::DestroyAvoidTarget(AiAvoidTarget* target)
{
    if (VehicleAiManagerService* const manager = Manager())
        manager->RemoveAvoidTarget(&target->GetTargetRef(), kChannel);
    m_avoidTargets.Remove(target);
    DeleteObject(target);
}

void AiBehaviourManagerService::DestroyChaseTarget(AiChaseTarget* target)
{
    if (VehicleAiManagerService* const manager = Manager())
    {
        // Both calls need the reference inside the target, so they come before the deletion.
        manager->RemoveGroup(&target->GetTargetRef(), kChannel);
        manager->RemoveTarget(&target->GetTargetRef(), kChannel);
    }
    m_chaseTargets.Remove(target);
    DeleteObject(target);
}

// Only the three object types are pooled; the service itself is created on the heap.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<AiPilot>(EBehaviourPool_AiPilot);
    DeclarePooledType<AiChaseTarget>(EBehaviourPool_AiChaseTarget);
    DeclarePooledType<AiAvoidTarget>(EBehaviourPool_AiAvoidTarget);
    RegisterService(&CreateOnHeap<AiBehaviourManagerService, AiBehaviourManager>, EWorldService_AiBehaviourManager);
}};
