/*
 * Looks up which pool holds an address and releases the memory there, or to the heap when none
 * does.
 */
#include "core/registry/DeleteObject.h"

#include <new>

void FreePooledMemory(void* memory)
{
    const int pool = ObjectPool::FindPoolOf(memory);
    if (pool != kNoObjectPool)
    {
        ObjectPool::Free(pool, memory);
    }
    else
    {
        ::operator delete(memory);
    }
}
