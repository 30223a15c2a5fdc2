/*
 * Brings police into a mission at a placement, in two ways. The AI spawn point owns one unit:
 * activation creates and starts it and lists it as a blip target, and deactivation undoes both.
 * Its hold on police dispatch is separate from that, lasting from `Create` to destruction. The cop
 * spawn keeps no object of its own; it passes position and heading to the police service and
 * forgets the result.
 */
#include "missions/entities/SpawnPointInstances.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
/// The heading of a placement's forward (z) axis on the ground.
float HeadingOf(const Matrix44& matrix)
{
    // The angle is in radians, measured from +z towards +x: a forward of (0, 0, 1) gives 0 and (1,
    // 0, 0) gives about 1.57. The slope of the axis is ignored.
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}

PoliceResponse* Police()
{
    return GetService<PoliceResponse>(EWorldService_PoliceResponse);
}

BlipManagerService* Blips()
{
    return GetService<BlipManagerService>(EWorldService_BlipManager);
}
} // namespace

AiSpawnPointInstance::~AiSpawnPointInstance()
{
    // The blip manager was given pointers to this object and its aim target, so they must be
    // withdrawn before the members go.
    Deactivate();
    // Only a point that raised the suppression lowers it, so the count never goes below 0.
    if (m_raisedSuppression)
        if (PoliceResponse* const police = Police())
            police->AdjustDispatchSuppression(false);
}

EntityInstance* AiSpawnPointInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                             uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    // The flag limits a point to one raise even if `Create` runs twice, and stays false when there
    // is no police service, so the destructor lowers exactly what was raised.
    if (!m_raisedSuppression)
        if (PoliceResponse* const police = Police())
        {
            police->AdjustDispatchSuppression(true);
            m_raisedSuppression = true;
        }
    m_matrix = ReadPlacement(block);
    block.BindEnum("Type", m_type);
    return this;
}

bool AiSpawnPointInstance::Activate()
{
    if (m_active)
        return true;
    PoliceResponse* const police = Police();
    if (police != nullptr && police->GetPoliceUnitCount(0) > 0)
        police->RemovePoliceUnit(0, 0);
    m_unit = CreateObjectOfType<PoliceUnit>(EObjectType_PoliceUnit);
    // `m_active` is still false here, so a later `Activate` tries again.
    if (m_unit == nullptr)
        return false;
    PoliceUnitStart start;
    start.m_position = m_matrix.m_rows[3];
    start.m_heading = HeadingOf(m_matrix);
    start.m_armed = m_type == kFlaggedType;
    m_unit->Start(start);
    // `this` is the key under which `Deactivate` removes the entry, so both calls must use the
    // same kind and pointer.
    if (BlipManagerService* const blips = Blips())
        blips->AddTarget(kBlipKind, this, &m_aimTarget);
    m_active = true;
    return true;
}

void AiSpawnPointInstance::Deactivate()
{
    if (!m_active)
        return;
    DeleteObject(m_unit);
    m_unit = nullptr;
    if (BlipManagerService* const blips = Blips())
        blips->RemoveTarget(kBlipKind, this);
    m_active = false;
}

PositionedObject* AiSpawnPointInstance::GetSpawnedObject()
{
    // Null before activation and after deactivation, since the unit exists just in between.
    return m_unit != nullptr ? m_unit->GetPositionedObject() : nullptr;
}

EntityInstance* CopSpawnInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                         uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    block.BindEnum("Cop Type", m_copType);
    block.BindFlags("Flags", m_flags);
    // This has to follow the reading of placement and type, which `Activate` uses at once. Flags
    // of 3 have bit 0 set and place the police now; flags of 2 wait for a call.
    if ((m_flags & kFlagActivateOnCreate) != 0)
        Activate();
    return this;
}

// Nothing records that a placement was made, so a second call asks for another officer or car.
// True is returned even without a police service or with a type that places nothing.
bool CopSpawnInstance::Activate()
{
    PoliceResponse* const police = Police();
    if (police == nullptr)
        return true;
    const Vector4 position = m_matrix.m_rows[3];
    const float heading = HeadingOf(m_matrix);
    switch (m_copType)
    {
    case ECopType_OfficerOnFoot:
        police->AddOfficerOnFoot(position, heading);
        break;
    case ECopType_Vehicle:
    case ECopType_VehicleAlternate:
        police->AddPoliceVehicle(position, heading, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0, false);
        break;
    default:
        break;
    }
    return true;
}

static const StaticRegistration s_registration{[] {
    RegisterEntityClass<AiSpawnPointInstance, EEntityPool_Small>();
    RegisterEntityClass<CopSpawnInstance, EEntityPool_Small>();
}};
