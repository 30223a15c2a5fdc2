// The group's police unit: placed with a crew record standing for it and a vehicle record without
// a vehicle, so that the dispatch cycle sends it like any police vehicle.
#include "ai/common/AiControlRecord.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceGroupImpl.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "world/seams/SimulationSeams.h"

// Builds a police unit for a response group and ties it to a crew member, a control record and a
// vehicle record. Creation runs as a chain in which each object is made only if the one before it
// exists. One check then either commits the result to the group or takes it back.
bool PoliceResponseGroup::Impl::UnitDestroyed(const PoliceUnit& unit)
{
    return unit.IsDestroyed();
}

PoliceDataRecordB* PoliceResponseGroup::AddPoliceUnit(const Vector4& position, float heading)
{
    // Room is checked before anything is made, because the pushes further down do not look again.
    if (!m_unit.IsEmpty() || m_members.IsFull() || m_vehicles.IsFull())
        return nullptr;
    auto* const unit = CreateObjectOfType<PoliceUnit>(EObjectType_PoliceUnit);
    PositionedObject* const placed = unit != nullptr ? unit->GetPositionedObject() : nullptr;
    auto* const control =
        placed != nullptr ? CreateObjectOfType<AiControlRecord>(EObjectType_AiControlRecord) : nullptr;
    auto* const record =
        control != nullptr ? CreateObjectOfType<PoliceDataRecordB>(EObjectType_PoliceDataRecordB) : nullptr;
    PoliceDataRecordA* member = nullptr;
    VehicleAiManagerService* const manager = PoliceGroupWorld::VehicleAi();
    if (record != nullptr)
    {
        PoliceUnitStart start;
        start.m_position = position;
        start.m_heading = heading;
        start.m_armed = false;
        start.m_keepPosition = false;
        start.m_grounded = false;
        start.m_explodes = true;
        unit->Start(start);
        control->m_channel = m_channel;
        control->BindObject(placed);
        member = Impl::MakeMember(*this, control, EPoliceMemberState_OnFoot);
    }
    // Registration is tested last, so it is tried only with a finished member and no later failure
    // has to withdraw it.
    if (member == nullptr || manager == nullptr || !manager->RegisterVehicle(control, m_channel))
    {
        // Any step that failed undoes those made.
        if (member != nullptr)
        {
            // The member is already in m_members here and must leave it before deletion, or the
            // list would keep a dangling pointer.
            m_members.Erase(m_members.Find(member));
            DeleteObject(member);
        }
        DeleteObject(record);
        DeleteObject(control);
        DeleteObject(unit);
        return nullptr;
    }
    m_unit.PushBack(unit);
    member->m_unitCrew = 1;
    // The member was made as on foot and turns driver only once registration has succeeded.
    member->m_state = EPoliceMemberState_Driving;
    member->m_vehicle = record;
    record->m_wheelman = member;
    m_vehicles.PushBack(record);
    return record;
}
