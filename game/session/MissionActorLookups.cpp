#include "game/session/MissionActorLookups.h"

#include "missions/files/MissionInstance.h"
#include "world/EntityInstance.h"
#include "world/seams/PresentationSeams.h"

namespace
{
/// The first non-null instance, over every active mission's actor list in order, for which the
/// test holds.
template <typename Test>
EntityInstance* FindFirst(const MissionSystem* missions, Test test)
{
    if (missions == nullptr)
        return nullptr;
    const int32_t count = missions->GetMissionCount();
    for (int32_t slot = 0; slot < count; ++slot)
    {
        MissionInstance* const mission = missions->GetActiveMission(slot);
        if (mission == nullptr)
            continue;
        const MissionActorTable& actors = mission->Actors();
        for (uint32_t i = 0; i < actors.InstanceCount(); ++i)
        {
            EntityInstance* const instance = actors.GetInstance(int32_t(i));
            if (instance != nullptr && test(*instance))
                return instance;
        }
    }
    return nullptr;
}

/// A vehicle instance, or null for the other classes.
VehicleInstanceSource* AsVehicleInstance(EntityInstance& instance)
{
    return instance.GetTypeId() == EEntityTypeId_Vehicle ? static_cast<VehicleInstanceSource*>(&instance) : nullptr;
}
} // namespace

LookupResult<EntityInstance> FindInstanceByUserWords(const MissionSystem* missions, uint32_t first, uint32_t second)
{
    return {FindFirst(missions, [first, second](const EntityInstance& instance) {
        uint32_t a = 0;
        uint32_t b = 0;
        instance.GetUserWords(a, b);
        return a == first && b == second;
    })};
}

LookupResult<EntityInstance> FindVehicleInstanceOfWorldObject(const MissionSystem* missions, const void* worldObject)
{
    if (worldObject == nullptr)
        return {};
    return {FindFirst(missions, [worldObject](EntityInstance& instance) {
        return AsVehicleInstance(instance) != nullptr &&
               instance.QueryInterface(EInterfaceKind_WorldObject) == worldObject;
    })};
}

LookupResult<MissionVehicleBase> FindMissionVehicleOfBody(const MissionSystem* missions, const VehicleBody* vehicle)
{
    if (vehicle == nullptr)
        return {};
    EntityInstance* const found = FindFirst(missions, [vehicle](EntityInstance& instance) {
        const VehicleInstanceSource* const source = AsVehicleInstance(instance);
        return source != nullptr && source->GetVehicle() == vehicle;
    });
    // A vehicle instance's world object is its mission vehicle.
    return {found != nullptr ? static_cast<MissionVehicleBase*>(found->QueryInterface(EInterfaceKind_WorldObject))
                             : nullptr};
}
