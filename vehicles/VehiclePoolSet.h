#pragma once

#include "vehicles/VehiclePool.h"

#include <cstdint>

/// The pools every vehicle object is made from: 32 standard bodies, 6 special bodies, 32 dynamics
/// objects, 17 definitions and 17 vehicle sound views. One set exists while the definition cache
/// does; it makes and takes back objects by their object type.
class VehiclePoolSet
{
public:
    enum EPool : int32_t
    {
        EPool_StandardBodies = 0,
        EPool_SpecialBodies,
        EPool_Dynamics,
        EPool_Definitions,
        EPool_SoundViews,
        EPool_Count,
    };
    static constexpr uint32_t kCounts[EPool_Count] = {32, 6, 32, 17, 17};
    /// At most this many object types are made by registered constructors.
    static constexpr int32_t kMaxPooledTypes = 16;
    /// Builds an object of a type in a pool element and answers it as the interface by which the
    /// vehicle code knows it (a body as its VehicleBody, a dynamics object as its VehicleDynamics).
    using PooledConstructor = void* (*)(void* element);

    /// Lets the pool set make objects of a type from a pool. The bodies and dynamics register from
    /// their own files while the program starts, so that the set makes them without knowing their
    /// classes; the element size of the pool becomes at least `elementSize` for sets created later.
    /// False (nothing kept) for a pool out of range, a null constructor, or a full registry.
    static bool RegisterPooledType(int32_t type, EPool pool, size_t elementSize, PooledConstructor construct);

    /// Makes the global set; a second call does nothing. False when a store cannot be had.
    static bool Create();
    static void Destroy();
    /// The set, or null when none exists.
    static VehiclePoolSet* Get();

    /// Makes an object of a vehicle object type from its pool: none when the set does not exist, the
    /// pool is exhausted or the type has no object (no constructor registered). A special body is
    /// made only while the standard-body pool is not full, since it takes a standard body of its own.
    static void* CreateObjectOfType(int32_t type);
    /// Gives the object's element back to whichever pool holds it (the destructor has already run).
    static void DestroyPooledObject(const void* object);
    /// Runs the object's destructor and gives it back.
    template <typename T>
    static void DeleteObject(T* object)
    {
        if (object == nullptr)
            return;
        object->~T();
        DestroyPooledObject(object);
    }

    VehiclePool& GetPool(EPool pool) { return m_pools[pool]; }

private:
    VehiclePool m_pools[EPool_Count];
};
