#include "game/session/MissionActorLookups.h"

namespace
{
const MissionInstanceSource* s_source = nullptr;

/// The first non-null instance, over every mission's list in order, for which the test holds.
template <typename Test>
MissionPlacedInstance* FindFirst(const MissionInstanceSource* missions, Test test)
{
    if (missions == nullptr)
        return nullptr;
    const int32_t count = missions->GetMissionCount();
    for (int32_t slot = 0; slot < count; ++slot)
    {
        for (MissionPlacedInstance* instance : missions->GetPlacedInstances(slot))
        {
            if (instance != nullptr && test(*instance))
                return instance;
        }
    }
    return nullptr;
}

bool IsVehicleInstanceWithVehicle(const MissionPlacedInstance& instance)
{
    return instance.GetTypeId() == MissionPlacedInstance::kVehicleTypeId && instance.GetVehicle() != nullptr;
}
} // namespace

const MissionInstanceSource* MissionInstanceSource::Get()
{
    return s_source;
}

void MissionInstanceSource::Install(const MissionInstanceSource* source)
{
    s_source = source;
}

LookupResult<MissionPlacedInstance> FindInstanceByUserWords(const MissionInstanceSource* missions, uint32_t first,
                                                            uint32_t second)
{
    return {FindFirst(missions, [first, second](const MissionPlacedInstance& instance) {
        uint32_t a = 0;
        uint32_t b = 0;
        instance.GetUserWords(a, b);
        return a == first && b == second;
    })};
}

LookupResult<MissionPlacedInstance> FindVehicleInstanceByVehicle(const MissionInstanceSource* missions,
                                                                 const VehicleBody* vehicle)
{
    if (vehicle == nullptr)
        return {};
    return {FindFirst(missions, [vehicle](const MissionPlacedInstance& instance) {
        return IsVehicleInstanceWithVehicle(instance) && instance.GetVehicle() == vehicle;
    })};
}

LookupResult<VehicleBody> FindVehicleInstanceByEntity(const MissionInstanceSource* missions, const void* entity)
{
    if (entity == nullptr)
        return {};
    MissionPlacedInstance* const found = FindFirst(missions, [entity](const MissionPlacedInstance& instance) {
        return IsVehicleInstanceWithVehicle(instance) && instance.VehicleStandsFor(entity);
    });
    return {found != nullptr ? found->GetVehicle() : nullptr};
}
