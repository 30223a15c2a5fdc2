#include "vehicles/VehiclePoolSet.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehicleSoundParamView.h"

#include <memory>
#include <new>

namespace
{
std::unique_ptr<VehiclePoolSet> s_set;

/// The element size of pools whose objects (the bodies and dynamics) are not made here yet.
constexpr size_t kUnbuiltElementBytes = 16;

template <typename T>
void* Construct(VehiclePool& pool)
{
    void* const memory = pool.Allocate();
    return memory != nullptr ? new (memory) T() : nullptr;
}
} // namespace

bool VehiclePoolSet::Create()
{
    if (s_set != nullptr)
        return true;
    auto set = std::make_unique<VehiclePoolSet>();
    const size_t sizes[EPool_Count] = {kUnbuiltElementBytes, kUnbuiltElementBytes, kUnbuiltElementBytes,
                                       sizeof(VehicleDefinition), sizeof(VehicleSoundParamView)};
    for (int32_t pool = 0; pool < EPool_Count; ++pool)
    {
        set->m_pools[pool].SetCount(kCounts[pool]);
        if (!set->m_pools[pool].Initialise(sizes[pool]))
            return false;
    }
    s_set = std::move(set);
    return true;
}

void VehiclePoolSet::Destroy()
{
    s_set.reset();
}

VehiclePoolSet* VehiclePoolSet::Get()
{
    return s_set.get();
}

void* VehiclePoolSet::CreateObjectOfType(int32_t type)
{
    if (s_set == nullptr)
        return nullptr;
    switch (type)
    {
    case EVehicleObjectType_VehicleDefinition:
        return Construct<VehicleDefinition>(s_set->m_pools[EPool_Definitions]);
    case EVehicleObjectType_SoundParamView:
        return Construct<VehicleSoundParamView>(s_set->m_pools[EPool_SoundViews]);
    default:
        return nullptr;
    }
}

void VehiclePoolSet::DestroyPooledObject(const void* object)
{
    if (s_set == nullptr || object == nullptr)
        return;
    for (VehiclePool& pool : s_set->m_pools)
    {
        if (pool.Free(object))
            return;
    }
}
