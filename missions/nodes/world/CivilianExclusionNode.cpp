/*
 * Keeps a volume's positioned object in the hazard registry for as long as the node runs. OnStart
 * registers the object, Poll swaps the entry when the volume gives a different object, and OnStop
 * or the destructor removes it. All of them go through Hold and Release, with m_held naming the
 * one object registered at present.
 */
#include "missions/nodes/world/CivilianExclusionNode.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/EntityInstance.h"
#include "world/seams/SimulationSeams.h"

namespace
{
HazardRegistry* Hazards()
{
    return GetService<HazardRegistry>(EWorldService_HazardRegistry);
}
} // namespace

CivilianExclusionNode::~CivilianExclusionNode()
{
    Release();
}

void CivilianExclusionNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_volume = ReadActor(reader, "Volume");
}

PositionedObject* CivilianExclusionNode::CurrentObject() const
{
    return m_volume != nullptr ? static_cast<PositionedObject*>(m_volume->QueryInterface(EInterfaceKind_Positioned))
                               : nullptr;
}

void CivilianExclusionNode::Hold(PositionedObject* object)
{
    HazardRegistry* const hazards = Hazards();
    // When the registry is full or absent m_held stays null, so the next Poll sees a difference
    // and tries again.
    if (object == nullptr || hazards == nullptr || !hazards->HasRoom())
        return;
    hazards->Register(HazardEntry{EHazardKind_MissionObject, object});
    m_held = object;
}

void CivilianExclusionNode::Release()
{
    if (m_held == nullptr)
        return;
    // The entry is rebuilt from the same kind and m_held, not from the volume's current object,
    // which may have changed since.
    if (HazardRegistry* const hazards = Hazards())
        hazards->Unregister(HazardEntry{EHazardKind_MissionObject, m_held});
    m_held = nullptr;
}

void CivilianExclusionNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_Success;
    if (IsRegistered())
        return;
    Release();
    Hold(CurrentObject());
}

int32_t CivilianExclusionNode::Poll()
{
    PositionedObject* const current = CurrentObject();
    if (current != m_held)
    {
        // The old entry must go first, because Hold overwrites m_held and the earlier object could
        // then no longer be unregistered.
        Release();
        Hold(current);
    }
    return 1;
}

void CivilianExclusionNode::OnStop()
{
    Release();
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<CivilianExclusionNode, EObjectPool_MissionNodesB>(); }};
