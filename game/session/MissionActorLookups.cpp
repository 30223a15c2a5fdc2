/*
 * Searches the active missions' actor lists for one instance, by its user words, by its world
 * vehicle or by an entity its vehicle stands for. The look-ups differ in the test they hand to one
 * shared walk, which stops at the first instance that passes.
 */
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

/// A vehicle instance's world vehicle; null for other classes and before it exists.
VehicleBody* VehicleOf(EntityInstance& instance)
{
    // The static_cast checks nothing, so the type id has to be tested first.
    return instance.GetTypeId() == EEntityTypeId_Vehicle
               ? static_cast<VehicleBody*>(instance.QueryInterface(EInterfaceKind_WorldObject))
               : nullptr;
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

LookupResult<EntityInstance> FindVehicleInstanceByVehicle(const MissionSystem* missions, const VehicleBody* vehicle)
{
    // Without this check a null vehicle would equal the null VehicleOf gives for actors that are
    // no vehicles, and the first of those would be returned.
    if (vehicle == nullptr)
        return {};
    return {FindFirst(missions, [vehicle](EntityInstance& instance) { return VehicleOf(instance) == vehicle; })};
}

LookupResult<VehicleBody> FindVehicleInstanceByEntity(const MissionSystem* missions, const void* entity)
{
    if (entity == nullptr)
        return {};
    EntityInstance* const found = FindFirst(missions, [entity](EntityInstance& instance) {
        // The query is an interface apart from EntityInstance, so it is reached by dynamic_cast;
        // an instance that lacks it gives null and is passed over.
        const auto* const query = dynamic_cast<const MissionVehicleEntityQuery*>(&instance);
        return VehicleOf(instance) != nullptr && query != nullptr && query->VehicleStandsFor(entity);
    });
    // The search yields the instance, so its vehicle is asked for once more here.
    return {found != nullptr ? VehicleOf(*found) : nullptr};
}
