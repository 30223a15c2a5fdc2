/*
 * Finds what can be aimed at near a point and keeps the target references held elsewhere in step
 * with their objects. GatherNear stores the point and radius, then runs the four gatherers, which
 * read the world's services and offer candidates to Take. Separately, NewTargetRef and
 * DeleteTargetRef maintain a doubly linked chain of pooled references, which ClearReferencesTo and
 * RetargetOnVehicleExit walk. The gathered records are not on that chain. A service that is not
 * there contributes nothing.
 */
#include "characters/ProximityList.h"

#include <iterator>

#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/seams/PresentationSeams.h"

namespace
{
constexpr int32_t kBlipLists = 4;
constexpr int32_t kPoliceGroups = 2;
constexpr uint32_t kPedestrianCapacity = 32;
constexpr int32_t kControlOnFoot = 0;
constexpr int32_t kControlLargeUnit = 2;

/// The setters of kinds 2 to 13, in order.
using TargetSetter = void (TargetRef::*)(TargetableObject*);
// Take indexes this table by the kind minus ETargetKind_TrafficAgent, so the order has to follow
// the kind values: kind 9 gives index 7, SetBlipTarget1. An entry out of place would store objects
// under the wrong kind.
constexpr TargetSetter kTargetSetters[] = {
    &TargetRef::SetTrafficAgent, &TargetRef::SetTrafficOccupant, &TargetRef::SetKind4,
    &TargetRef::SetKind5,        &TargetRef::SetPedestrian,      &TargetRef::SetPoliceOfficer,
    &TargetRef::SetPoliceUnit,   &TargetRef::SetBlipTarget1,     &TargetRef::SetBlipTarget2,
    &TargetRef::SetBlipTarget3,  &TargetRef::SetBlipTarget4,     &TargetRef::SetPoliceLargeUnit,
};

Vector4 CharacterPosition(const CharacterInterface& character)
{
    Vector4 out;
    character.GetPosition(out);
    return out;
}
} // namespace

ProximityList::ProximityList()
{
    ObjectPool::Reserve(EObjectPool_TargetRefs, kReferenceCapacity);
}

ProximityList::~ProximityList()
{
    // Owners should have deleted theirs; those still here go now rather than stay linked to a list
    // that no longer exists.
    while (m_chainHead != nullptr)
    {
        // The head is copied because DeleteTargetRef nulls its argument first. Given m_chainHead
        // itself, it would lose the head before comparing it, and the rest of the chain would not
        // be deleted.
        TargetRef* reference = m_chainHead;
        DeleteTargetRef(reference);
    }
    ObjectPool::Release(EObjectPool_TargetRefs);
    for (TargetRef& record : m_records)
        record.Reset();
}

ProximityList* ProximityList::Get()
{
    return dynamic_cast<ProximityList*>(GetService<ProximityListService>(EWorldService_ProximityList));
}

bool ProximityList::Take(const Vector4& position, int32_t kind, TargetableObject* object)
{
    const int32_t setterIndex = kind - ETargetKind_TrafficAgent;
    if (setterIndex < 0 || setterIndex >= static_cast<int32_t>(std::size(kTargetSetters)))
        return false;
    // The distance test is negated so that a NaN distance is refused too. A thing exactly on the
    // radius is taken, and a refused one uses up no record.
    if (m_gatheredCount >= kRecordCount || !(position.Subtract(m_gatherPoint).Length4() <= m_gatherRadius))
        return false;
    const TargetSetter setter = kTargetSetters[setterIndex];
    TargetRef& record = m_records[m_gatheredCount++];
    (record.*setter)(object);
    return true;
}

// The order of the gatherers is the priority when records run short: with 30 of the 32 taken by
// traffic, two are left for blips, pedestrians and police together. Things are taken as they are
// met, not nearest first. Records past the returned count are not cleared and may hold an earlier
// gather's objects, so a caller has to stop at the count.
uint32_t ProximityList::GatherNear(const Vector4& point, float radius)
{
    m_gatheredCount = 0;
    m_gatherPoint = point;
    m_gatherRadius = radius;
    GatherTraffic();
    GatherBlips();
    GatherPedestrians();
    GatherPolice();
    return m_gatheredCount;
}

void ProximityList::GatherTraffic()
{
    TrafficPopulationService* const traffic = GetService<TrafficPopulationService>(EWorldService_TrafficPopulation);
    if (traffic == nullptr)
        return;
    const uint32_t agents = traffic->GetAgentCount();
    for (uint32_t n = 0; n < agents && m_gatheredCount < kRecordCount; ++n)
        if (TargetableObject* agent = traffic->GetAgent(n))
            Take(agent->GetTargetPosition(), ETargetKind_TrafficAgent, agent);
    const uint32_t occupants = traffic->GetOccupantCount();
    for (uint32_t n = 0; n < occupants && m_gatheredCount < kRecordCount; ++n)
    {
        TargetableObject* const occupant = traffic->GetOccupant(n);
        const CharacterInterface* const character = occupant != nullptr ? occupant->GetTargetCharacter() : nullptr;
        // Still seated: its vehicle is gathered as the agent.
        if (character != nullptr && character->GetCurrentVehicle() == nullptr)
            Take(CharacterPosition(*character), ETargetKind_TrafficOccupant, occupant);
    }
}

void ProximityList::GatherBlips()
{
    BlipManagerService* const blips = GetService<BlipManagerService>(EWorldService_BlipManager);
    if (blips == nullptr)
        return;
    for (int32_t list = 0; list < kBlipLists; ++list)
    {
        const uint32_t count = blips->GetTargetCount(list);
        for (uint32_t n = 0; n < count && m_gatheredCount < kRecordCount; ++n)
        {
            TargetableObject* const entity = blips->GetTarget(list, n);
            // The activity test applies to list 0 only; the other three lists are taken whether
            // active or not.
            if (entity == nullptr || (list == 0 && !entity->IsTargetActive()))
                continue;
            // The blip kinds follow one another, so list 2 gives kind 11, which Take stores
            // through SetBlipTarget3.
            Take(entity->GetTargetPosition(), ETargetKind_BlipTarget1 + list, entity);
        }
    }
}

void ProximityList::GatherPedestrians()
{
    const PedestrianManager* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager);
    if (pedestrians == nullptr || m_gatheredCount >= kRecordCount)
        return;
    TargetableObject* present[kPedestrianCapacity] = {};
    const uint32_t count = pedestrians->CopyPedestrians(present);
    // The bound on n keeps the reads inside the array even if the count comes back above 32.
    for (uint32_t n = 0; n < count && n < kPedestrianCapacity && m_gatheredCount < kRecordCount; ++n)
    {
        TargetableObject* const pedestrian = present[n];
        if (pedestrian == nullptr || !pedestrian->IsTargetActive())
            continue;
        const CharacterInterface* const character = pedestrian->GetTargetCharacter();
        Take(character != nullptr ? CharacterPosition(*character) : pedestrian->GetTargetPosition(),
             ETargetKind_Pedestrian, pedestrian);
    }
}

void ProximityList::GatherPolice()
{
    PoliceResponse* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
    if (police == nullptr)
        return;
    for (int32_t group = 0; group < kPoliceGroups; ++group)
    {
        const uint32_t units = police->GetUnitCount(group);
        for (uint32_t n = 0; n < units && m_gatheredCount < kRecordCount; ++n)
        {
            TargetableObject* const unit = police->GetUnit(group, n);
            if (unit == nullptr)
                continue;
            // The order of the tests matters: a unit holding a positioned object is taken as a
            // police unit even when its control kind is the large one. A unit that passes neither
            // test is left out.
            if (unit->HoldsPositionedObject())
                Take(unit->GetTargetPosition(), ETargetKind_PoliceUnit, unit);
            else if (unit->GetControlKind() == kControlLargeUnit)
                Take(unit->GetTargetPosition(), ETargetKind_PoliceLargeUnit, unit);
        }
        const uint32_t officers = police->GetOfficerCount(group);
        for (uint32_t n = 0; n < officers && m_gatheredCount < kRecordCount; ++n)
        {
            TargetableObject* const officer = police->GetOfficer(group, n);
            if (officer == nullptr || officer->GetControlKind() != kControlOnFoot)
                continue;
            const CharacterInterface* const character = officer->GetTargetCharacter();
            // An officer without a character has no body to aim at; one in a vehicle is aimed at as its unit.
            if (character != nullptr && character->GetCurrentVehicle() == nullptr)
                Take(officer->GetTargetPosition(), ETargetKind_PoliceOfficer, officer);
        }
    }
}

void ProximityList::GetRecord(TargetRef& out, uint32_t i) const
{
    out.Assign(i < kRecordCount ? &m_records[i] : nullptr);
}

TargetRef* ProximityList::NewTargetRef()
{
    // The pool answers none once its 130 are in use; the owner then goes without.
    TargetRef* const reference = CreateObjectOfType<TargetRef>(EObjectType_TargetRef);
    if (reference == nullptr)
        return nullptr;
    // Inserting at the head needs no walk. The old head gets its back link before m_chainHead
    // moves on, as it could not be reached through m_chainHead afterwards.
    reference->m_previous = nullptr;
    reference->m_next = m_chainHead;
    if (m_chainHead != nullptr)
        m_chainHead->m_previous = reference;
    m_chainHead = reference;
    ++m_registeredCount;
    return reference;
}

void ProximityList::DeleteTargetRef(TargetRef*& holder)
{
    TargetRef* const reference = holder;
    // The holder is cleared before anything else, so the owner keeps no pointer to a deleted
    // object. A holder that is already null ends here.
    holder = nullptr;
    if (reference == nullptr)
        return;
    // A reference without a predecessor is normally the head, which then moves to its successor.
    // The comparison leaves the head alone for a reference that is not on the chain.
    if (reference->m_previous != nullptr)
        reference->m_previous->m_next = reference->m_next;
    else if (m_chainHead == reference)
        m_chainHead = reference->m_next;
    if (reference->m_next != nullptr)
        reference->m_next->m_previous = reference->m_previous;
    reference->m_next = nullptr;
    reference->m_previous = nullptr;
    reference->Reset();
    DeleteObject(reference);
    --m_registeredCount;
}

void ProximityList::ClearReferencesTo(const void* object, int32_t kind)
{
    // The walk covers the whole chain, since several references may name the same object. m_next
    // is read after the clear, so ClearIfRefersTo must leave the links alone.
    for (TargetRef* reference = m_chainHead; reference != nullptr; reference = reference->m_next)
        reference->ClearIfRefersTo(object, kind);
}

void ProximityList::RetargetOnVehicleExit(CharacterInterface* character, VehicleBody* vehicle)
{
    TargetRef* reference = m_chainHead;
    while (reference != nullptr && reference->GetVehicle() != vehicle)
        reference = reference->m_next;
    // The vehicle is tested as well because a null one would match a reference whose GetVehicle is
    // null. Nothing changes unless the matching reference also names this character.
    if (reference == nullptr || vehicle == nullptr || reference->GetCharacter() != character)
        return;
    RepointTo(*reference, character);
}

// Searches the traffic occupants, then blip list 0, then the officers of police group 0, and stops
// at the first whose character is this one. With no match the reference is left as it was.
void ProximityList::RepointTo(TargetRef& reference, const CharacterInterface* character)
{
    if (auto* traffic = GetService<TrafficPopulationService>(EWorldService_TrafficPopulation))
    {
        for (uint32_t n = 0; n < traffic->GetOccupantCount(); ++n)
        {
            TargetableObject* const occupant = traffic->GetOccupant(n);
            if (occupant != nullptr && occupant->GetTargetCharacter() == character)
                return reference.SetTrafficOccupant(occupant);
        }
    }
    if (auto* blips = GetService<BlipManagerService>(EWorldService_BlipManager))
    {
        for (uint32_t n = 0; n < blips->GetTargetCount(0); ++n)
        {
            TargetableObject* const entity = blips->GetTarget(0, n);
            if (entity != nullptr && entity->GetTargetCharacter() == character)
                return reference.SetBlipTarget1(entity);
        }
    }
    if (auto* police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
    {
        for (uint32_t n = 0; n < police->GetOfficerCount(0); ++n)
        {
            TargetableObject* const officer = police->GetOfficer(0, n);
            if (officer != nullptr && officer->GetTargetCharacter() == character)
                return reference.SetPoliceOfficer(officer);
        }
    }
}

// Registers the creator during static initialisation, under the same id that Get looks up.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<ProximityList, ProximityListService>, EWorldService_ProximityList); }};
