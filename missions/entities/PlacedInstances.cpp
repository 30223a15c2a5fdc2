/*
 * Reads points and mission start data from property blocks and passes the mission data on to the
 * progress tree. The work is done in Create, so the tree has to exist by then: without it a marker
 * keeps its fields but is not registered, and a location is dropped. Switching a marker on or off
 * later does not touch its registration.
 */
#include "missions/entities/PlacedInstances.h"

#include "core/registry/StaticRegistration.h"
#include "world/seams/MissionProgressTree.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"

namespace
{
// An entity created without a mission is filed under id -1.
int32_t MissionIdOf(const MissionInstance* mission)
{
    return mission != nullptr ? mission->GetCurrentMissionId() : -1;
}
} // namespace

EntityInstance* PointInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                      uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    return this;
}

// The icons do not follow the order of the types: 3 gives 8, while 13 gives 5 and 14 gives 7.
// Types not listed give 0, as does a missing property, which leaves the type at 0.
int32_t MissionEventMarker::IconOf(int32_t iconType)
{
    switch (iconType)
    {
    case 2:
        return 1;
    case 3:
        return 8;
    case 7:
        return 2;
    case 8:
        return 3;
    case 10:
        return 4;
    case 13:
        return 5;
    case 14:
        return 7;
    default:
        return 0;
    }
}

EntityInstance* MissionEventMarker::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                           uint32_t userWordB, MissionInstance* mission)
{
    KeepUserWords(userWordA, userWordB);
    // Only the translation row is kept; the placement's rotation is dropped.
    m_position = ReadPlacement(block).m_rows[3];
    block.BindEnum("Sub Mission ID", m_subMissionId);
    block.BindEnum("Event Type", m_eventType);
    block.BindFlags("Flags", m_flags);
    int32_t iconType = 0;
    block.BindEnum("Icon Type", iconType);
    m_icon = IconOf(iconType);
    block.BindLocalisedText("Mission Name", m_missionName);
    const char* film = nullptr;
    // An empty name counts as none and leaves m_filmName null. The pointer is kept rather than the
    // text, so the string must outlive its use through the marker.
    if (block.BindString("FMV Filename", film) && film != nullptr && film[0] != '\0')
        m_filmName = film;
    if (MissionProgressTree* const tree = MissionProgressTree::Get())
    {
        MissionStartPoint point;
        point.m_subMissionId = m_subMissionId;
        point.m_missionId = MissionIdOf(mission);
        point.m_missionName = m_missionName;
        point.m_filmName = m_filmName;
        point.m_position = m_position;
        point.m_flags = m_flags;
        point.m_eventType = m_eventType;
        point.m_icon = m_icon;
        tree->RegisterMarker(point);
    }
    return this;
}

EntityInstance* MissionLocationInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                                uint32_t userWordB, MissionInstance* mission)
{
    KeepUserWords(userWordA, userWordB);
    if (MissionProgressTree* const tree = MissionProgressTree::Get())
        tree->SetMarkerMatrix(MissionIdOf(mission), ReadPlacement(block));
    return this;
}

static const StaticRegistration s_registration{[] {
    RegisterEntityClass<PointInstance, EEntityPool_Small>();
    RegisterEntityClass<MissionEventMarker, EEntityPool_Small>();
    RegisterEntityClass<MissionLocationInstance, EEntityPool_Small>();
}};
