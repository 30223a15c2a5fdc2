// The police records as the aim gathers them: officers, police vehicles and the unit.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/police/PoliceDataRecords.h"
#include "ai/pursuit/police/PoliceResponseGroup.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "vehicles/bodies/VehicleBody.h"

// Position is looked up through PoliceResponseGroup on each call; no result is kept here.
Vector4 PoliceMemberTarget::GetTargetPosition() const
{
    return PoliceResponseGroup::PositionOf(m_member);
}

CharacterInterface* PoliceMemberTarget::GetTargetCharacter() const
{
    return PoliceResponseGroup::CharacterOf(m_member);
}

int32_t PoliceMemberTarget::GetControlKind() const
{
    // A member without a control record answers -1, so callers must not take every result for a
    // real kind.
    return m_member.m_control != nullptr ? m_member.m_control->m_kind : -1;
}

Vector4 PoliceVehicleTarget::GetTargetPosition() const
{
    return PoliceResponseGroup::PositionOf(m_record);
}

CharacterInterface* PoliceVehicleTarget::GetTargetCharacter() const
{
    // The wheelman stands for the vehicle's character; without one the answer is null, though
    // position and vehicle still come from the record itself.
    return m_record.m_wheelman != nullptr ? PoliceResponseGroup::CharacterOf(*m_record.m_wheelman) : nullptr;
}

VehicleBody* PoliceVehicleTarget::GetTargetVehicle() const
{
    return m_record.m_vehicle;
}

int32_t PoliceVehicleTarget::GetControlKind() const
{
    const PoliceDataRecordA* const wheelman = m_record.m_wheelman;
    // The wheelman must be tested before his control record is read; either one missing gives -1.
    return wheelman != nullptr && wheelman->m_control != nullptr ? wheelman->m_control->m_kind : -1;
}

bool PoliceVehicleTarget::HoldsPositionedObject() const
{
    return m_record.m_vehicle != nullptr;
}

TargetableObject* PoliceResponseService::GetOfficer(int32_t group, uint32_t n)
{
    PoliceDataRecordA* const member = GetGroup(group).GetMember(n);
    // The null test comes first because the address of a member of a null record would not be a
    // valid null. The result points at the record's own target, so callers do not own it.
    return member != nullptr ? &member->m_target : nullptr;
}

TargetableObject* PoliceResponseService::GetUnit(int32_t group, uint32_t n)
{
    PoliceDataRecordB* const record = GetGroup(group).GetVehicleRecord(n);
    return record != nullptr ? &record->m_target : nullptr;
}
