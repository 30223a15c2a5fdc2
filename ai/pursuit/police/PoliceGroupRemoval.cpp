// Removing police: members with what they stand for, vehicle records with their crew, the group.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/driving/PoliceWaypoint.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceGroupImpl.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "core/registry/DeleteObject.h"
#include "world/seams/SimulationSeams.h"

namespace
{
/// The target reference kinds of an officer, a police vehicle and the unit.
constexpr int32_t kOfficerTargetKind = 7;
constexpr int32_t kVehicleTargetKind = 8;
constexpr int32_t kUnitTargetKind = 13;
} // namespace

PoliceResponseGroup::~PoliceResponseGroup()
{
    ClearGroup();
}

// Leaves the member's state and links alone. RemoveMember calls this for every member, passengers
// and officers on foot included, not only for wheelmen.
void PoliceResponseGroup::ReleaseFromVehicleAi(PoliceDataRecordA& member)
{
    VehicleAiManagerService* const manager = PoliceGroupWorld::VehicleAi();
    if (manager == nullptr || member.m_control == nullptr)
        return;
    manager->ReleaseVehicle(member.m_control, m_channel);
    manager->UnregisterVehicle(member.m_control, m_channel);
}

// State and mark are set even when there is no character, so the member record stays consistent
// with having left the vehicle.
void PoliceResponseGroup::HandToFootAi(PoliceDataRecordA& member)
{
    CharacterInterface* const character = CharacterOf(member);
    if (character != nullptr)
    {
        PoliceGroupWorld::RegisterHazard(EHazardKind_Character, character, true);
        FootCharacterAi::Shared().TrackAndActivate(character);
        FootCharacterAi::Shared().Track(character);
    }
    member.m_state = EPoliceMemberState_OnFoot;
    member.m_gotOut = 1;
}

void PoliceResponseGroup::Impl::DropMemberCharacter(PoliceResponseGroup& group, PoliceDataRecordA& member)
{
    CharacterInterface* const character = CharacterOf(member);
    if (character == nullptr)
        return;
    character->RemoveListener(&group);
    PoliceGroupWorld::DropCharacter(character);
}

// Deletes the member with its control record, character and waypoint, so the pointer is dead
// afterwards. The pointer is looked up before it is used, which makes a second call for the same
// member do nothing.
void PoliceResponseGroup::RemoveMember(PoliceDataRecordA* member)
{
    PoliceDataRecordA** const held = m_members.Find(member);
    if (held == nullptr)
        return;
    m_members.Erase(held);
    // Must come before the control record is deleted below, since the manager is told by that
    // pointer.
    ReleaseFromVehicleAi(*member);
    Impl::DropMemberCharacter(*this, *member);
    if (member->m_waypoint != nullptr)
    {
        m_waypoints.Erase(m_waypoints.Find(member->m_waypoint));
        DeleteObject(member->m_waypoint);
        member->m_waypoint = nullptr;
    }
    // The unit lives and dies with its crew member. The owner forgets it while the object still
    // exists.
    if (member->m_unitCrew != 0 && !m_unit.IsEmpty())
    {
        PoliceUnit* const unit = m_unit[0];
        m_unit.Erase(m_unit.begin());
        if (m_owner != nullptr)
            m_owner->ForgetEntity(unit);
        DeleteObject(unit);
    }
    // The vehicle record outlives the member, so its seat pointers are cleared to keep it from
    // pointing at freed memory.
    if (PoliceDataRecordB* const record = member->m_vehicle)
    {
        if (record->m_wheelman == member)
            record->m_wheelman = nullptr;
        if (record->m_passenger == member)
            record->m_passenger = nullptr;
    }
    // The target sits inside the member, so references to it have to go before the member is
    // deleted.
    ClearTargetReferencesTo(&member->m_target, kOfficerTargetKind);
    DeleteObject(member->m_control);
    DeleteObject(member);
}

// Takes the crew, the vehicle and the references to the record along, then deletes the record.
// Callers must not use the pointer after this.
void PoliceResponseGroup::RemoveVehicleRecord(PoliceDataRecordB* record)
{
    PoliceDataRecordB** const held = m_vehicles.Find(record);
    if (held == nullptr)
        return;
    m_vehicles.Erase(held);
    // The crew goes first, while the vehicle they sit in is still there.
    if (record->m_wheelman != nullptr)
        RemoveMember(record->m_wheelman);
    // RemoveMember clears the seat pointers of the record as it goes, so a wheelman already
    // removed is not met again here.
    if (record->m_passenger != nullptr)
        RemoveMember(record->m_passenger);
    if (record->m_heavy != 0 && m_heavyVehicleCount > 0)
        --m_heavyVehicleCount;
    Impl::LetVehicleGo(*this, record->m_vehicle);
    // The same target address may be referred to under either kind, so both are cleared.
    ClearTargetReferencesTo(&record->m_target, kVehicleTargetKind);
    ClearTargetReferencesTo(&record->m_target, kUnitTargetKind);
    DeleteObject(record);
}

// Vehicle records go first and take their crews; the members left are those without a record. Each
// call erases the entry it is given, which is what ends the loops.
void PoliceResponseGroup::ClearGroup()
{
    while (!m_vehicles.IsEmpty())
        RemoveVehicleRecord(m_vehicles[m_vehicles.Count() - 1]);
    while (!m_members.IsEmpty())
        RemoveMember(m_members[m_members.Count() - 1]);
    while (!m_unit.IsEmpty())
    {
        PoliceUnit* const unit = m_unit[0];
        m_unit.Erase(m_unit.begin());
        DeleteObject(unit);
    }
}

bool PoliceResponseGroup::RemovePoliceUnit(uint32_t index)
{
    if (index >= m_unit.Count())
        return false;
    for (PoliceDataRecordB* const record : m_vehicles)
    {
        if (record->m_wheelman != nullptr && record->m_wheelman->m_unitCrew != 0)
        {
            // The unit itself is deleted further down this chain, when RemoveMember meets the
            // wheelman's m_unitCrew mark. The return must follow at once, as the list being walked
            // has just lost an entry.
            RemoveVehicleRecord(record);
            return true;
        }
    }
    return false;
}
