/*
 * Creates and takes back vehicle objects by type number, using a fixed group of pools.
 * Constructors registered beforehand go into a static table, which Create reads to size the
 * elements and CreateObjectOfType searches for types it does not build itself. Destruction goes by
 * address alone, so the type need not be known.
 */
#include "vehicles/VehiclePoolSet.h"

#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehicleSoundParamView.h"

#include <algorithm>
#include <memory>
#include <new>

namespace
{
std::unique_ptr<VehiclePoolSet> s_set;

/// The element size of pools whose objects (the bodies and dynamics) are not made here yet.
constexpr size_t kUnbuiltElementBytes = 16;

// Builds the object directly in the element, which is large enough because Create sizes the pool
// from the same class.
template <typename T>
void* Construct(VehiclePool& pool)
{
    void* const memory = pool.Allocate();
    return memory != nullptr ? new (memory) T() : nullptr;
}

struct PooledType
{
    int32_t m_type;
    VehiclePoolSet::EPool m_pool;
    size_t m_elementSize;
    VehiclePoolSet::PooledConstructor m_construct;
};

/// The registered types; constant-initialised, so registration may run from any static initialiser.
struct PooledTypeTable
{
    PooledType m_types[VehiclePoolSet::kMaxPooledTypes] = {};
    int32_t m_count = 0;
};
constinit PooledTypeTable s_pooledTypes;

const PooledType* FindPooledType(int32_t type)
{
    for (int32_t i = 0; i < s_pooledTypes.m_count; ++i)
    {
        if (s_pooledTypes.m_types[i].m_type == type)
            return &s_pooledTypes.m_types[i];
    }
    return nullptr;
}

bool IsSpecialBodyType(int32_t type)
{
    return type == EVehicleObjectType_SpecialBody326 || type == EVehicleObjectType_SpecialBody327 ||
           type == EVehicleObjectType_SpecialBody332 || type == EVehicleObjectType_TankBody;
}
} // namespace

bool VehiclePoolSet::RegisterPooledType(int32_t type, EPool pool, size_t elementSize, PooledConstructor construct)
{
    if (pool < 0 || pool >= EPool_Count || construct == nullptr)
        return false;
    for (int32_t i = 0; i < s_pooledTypes.m_count; ++i)
    {
        if (s_pooledTypes.m_types[i].m_type == type)
        {
            // Registering a type again replaces its entry in place, so this works even when the
            // table is full.
            s_pooledTypes.m_types[i] = PooledType{type, pool, elementSize, construct};
            return true;
        }
    }
    if (s_pooledTypes.m_count >= kMaxPooledTypes)
        return false;
    s_pooledTypes.m_types[s_pooledTypes.m_count++] = PooledType{type, pool, elementSize, construct};
    return true;
}

bool VehiclePoolSet::Create()
{
    if (s_set != nullptr)
        return true;
    auto set = std::make_unique<VehiclePoolSet>();
    // These are starting sizes in EPool order. Types sharing a pool raise its size to the largest:
    // 100 and 300 bytes give 300, which the pool rounds up to 304.
    size_t sizes[EPool_Count] = {kUnbuiltElementBytes, kUnbuiltElementBytes, kUnbuiltElementBytes,
                                 sizeof(VehicleDefinition), sizeof(VehicleSoundParamView)};
    for (int32_t i = 0; i < s_pooledTypes.m_count; ++i)
    {
        const PooledType& registered = s_pooledTypes.m_types[i];
        sizes[registered.m_pool] = std::max(sizes[registered.m_pool], registered.m_elementSize);
    }
    for (int32_t pool = 0; pool < EPool_Count; ++pool)
    {
        set->m_pools[pool].SetCount(kCounts[pool]);
        // On failure the local set is destroyed along with the stores already made, and the global
        // pointer stays null.
        if (!set->m_pools[pool].Initialise(sizes[pool]))
            return false;
    }
    s_set = std::move(set);
    return true;
}

void VehiclePoolSet::Destroy()
{
    // Freeing the stores runs no destructors of objects still in them, so those must be deleted
    // beforehand.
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
    // The two types built here are matched before the table, so a constructor registered for
    // either is not called.
    case EVehicleObjectType_VehicleDefinition:
        return Construct<VehicleDefinition>(s_set->m_pools[EPool_Definitions]);
    case EVehicleObjectType_SoundParamView:
        return Construct<VehicleSoundParamView>(s_set->m_pools[EPool_SoundViews]);
    default:
        break;
    }
    const PooledType* const registered = FindPooledType(type);
    if (registered == nullptr)
        return nullptr;
    // This only checks for room and reserves nothing; the standard body has to be allocated
    // separately.
    if (IsSpecialBodyType(type) && s_set->m_pools[EPool_StandardBodies].IsFull())
        return nullptr;
    void* const memory = s_set->m_pools[registered->m_pool].Allocate();
    // The constructor may answer an interface pointer that is not the start of the element.
    return memory != nullptr ? registered->m_construct(memory) : nullptr;
}

void VehiclePoolSet::DestroyPooledObject(const void* object)
{
    if (s_set == nullptr || object == nullptr)
        return;
    // Free refuses addresses outside its own store, so trying the pools in turn finds the owner,
    // even from a pointer into the middle of an element.
    for (VehiclePool& pool : s_set->m_pools)
    {
        if (pool.Free(object))
            return;
    }
}
