#include "missions/entities/SpawnPointInstances.h"

#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>

namespace
{
/// The heading of a placement's forward (z) axis on the ground.
float HeadingOf(const Matrix44& matrix)
{
    return std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
}
} // namespace

EntityInstance* CopSpawnInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                         uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    block.BindEnum("Cop Type", m_copType);
    block.BindFlags("Flags", m_flags);
    if ((m_flags & kFlagActivateOnCreate) != 0)
        Activate();
    return this;
}

bool CopSpawnInstance::Activate()
{
    PoliceResponse* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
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

static const StaticRegistration s_registration{[] { RegisterEntityClass<CopSpawnInstance, EEntityPool_Small>(); }};
