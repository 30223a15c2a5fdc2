#pragma once

#include "core/registry/FactoryTable.h"
#include "core/registry/ObjectPool.h"

#include <new>
#include <type_traits>

// Creators for the registries: each makes one object and answers the pointer to the interface by
// which the rest of the system knows it (Interface, which may be a base other than the first), as
// the untyped pointer a FactoryTable holds, or null when no memory could be had. Whoever reads the
// object back casts to exactly that Interface.

/// Makes a Class on the heap.
template <typename Class, typename Interface = Class>
void* CreateOnHeap()
{
    static_assert(std::is_base_of_v<Interface, Class> || std::is_same_v<Interface, Class>);
    Class* const object = new (std::nothrow) Class();
    if (object == nullptr)
    {
        return nullptr;
    }
    return static_cast<Interface*>(object);
}

/// Makes a Class in an element of object pool Pool; null when the pool has no element left, or when
/// its elements cannot hold a Class (its size was never declared to the pool).
template <typename Class, int Pool, typename Interface = Class>
void* CreateInPool()
{
    static_assert(std::is_base_of_v<Interface, Class> || std::is_same_v<Interface, Class>);
    static_assert(Pool >= 0 && Pool < kObjectPoolCount);
    const ObjectPoolDescriptor& pool = ObjectPool::Table().Descriptor(Pool);
    if (pool.m_elementSize < sizeof(Class) || pool.m_alignment < alignof(Class))
    {
        return nullptr;
    }
    void* const memory = ObjectPool::Allocate(Pool);
    if (memory == nullptr)
    {
        return nullptr;
    }
    return static_cast<Interface*>(new (memory) Class());
}

/// Makes a plain record (no destructor) on the heap, zero-filled; released with FreePooledMemory
/// or DestroyPlainService.
template <typename Record>
void* CreatePlainRecord()
{
    static_assert(std::is_trivially_destructible_v<Record>);
    static_assert(alignof(Record) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "freed by plain operator delete");
    void* const memory = ::operator new(sizeof(Record), std::nothrow);
    if (memory == nullptr)
    {
        return nullptr;
    }
    return new (memory) Record();
}

/// Declares a pooled Class to its pool: part of the registration routine of the Class's file.
template <typename Class>
bool DeclarePooledType(int pool)
{
    return ObjectPool::DeclareObjectSize(pool, sizeof(Class), alignof(Class));
}
