#pragma once

// The pickups free roam's sources place (the pistol west of the start, the health pack, the
// collectable), found as the collectables manager holds them.
#include "core/registry/ServiceTable.h"
#include "missions/entities/PickupInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/world/CollectablesManager.h"
#include "tools/content/DemoMissionData.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

/// The pickups' kinds in free roam's sources.
inline constexpr int32_t kFreeRoamPistolKind = 11;
inline constexpr int32_t kFreeRoamHealthKind = 1;
inline constexpr int32_t kFreeRoamCollectableKind = 6;

/// Free roam's pickup of the kind, or null while free roam or the manager is not there.
inline PickupInstance* FindFreeRoamPickup(int32_t kind)
{
    MissionSystem* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    MissionInstance* const mission =
        missions != nullptr ? missions->FindActiveMission(DemoMissionData::kBaseMissionId) : nullptr;
    auto* const manager =
        static_cast<CollectablesManager*>(GetService<CollectablesManagerService>(EWorldService_CollectablesManager));
    if (mission == nullptr || manager == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance == nullptr || instance->GetTypeId() != EEntityTypeId_Pickup)
            continue;
        auto* const pickup = static_cast<PickupInstance*>(instance);
        for (const PickupRecord* record = manager->GetFirst(); record != nullptr; record = record->m_next)
            if (record->m_owner == pickup && record->m_kind == kind)
                return pickup;
    }
    return nullptr;
}
