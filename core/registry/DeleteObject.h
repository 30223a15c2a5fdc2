#pragma once

#include "core/registry/ObjectPool.h"

#include <type_traits>

/// Destroys an object made by a creator, whether it lives in an object pool or on the heap. T is
/// the type of the pointer the caller holds, which may be an interface that is not the object's
/// first base: a polymorphic T must then have a virtual destructor, which reaches the whole object.
/// A pooled object is destroyed in place and its element returned to the pool (the interface's
/// address lies inside the element); any other object is deleted. Null does nothing. A pooled
/// object can be deleted only while its pool is reserved.
template <typename T>
void DeleteObject(T* object)
{
    static_assert(!std::is_polymorphic_v<T> || std::has_virtual_destructor_v<T>,
                  "deleting through an interface needs a virtual destructor");
    const int pool = ObjectPool::FindPoolOf(object);
    if (pool != kNoObjectPool)
    {
        object->~T();
        ObjectPool::Free(pool, object);
    }
    else
    {
        delete object;
    }
}

/// Returns the memory of a plain record without running any destructor: to the pool that holds it,
/// or to the heap, where it must have come from ::operator new (CreatePlainRecord). Null does nothing.
void FreePooledMemory(void* memory);
