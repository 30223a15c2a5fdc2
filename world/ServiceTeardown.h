#pragma once

#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceRegistry.h"

/// How a service of the world frame is torn down.
enum EServiceTeardown : int
{
    EServiceTeardown_Delete = 0,   ///< virtual destructor, then the memory goes back
    EServiceTeardown_Raw = 1,      ///< the memory goes back, no destructor runs
    EServiceTeardown_Direct = 2,   ///< the class's own destructor, called without the virtual call
};

/// Told of every teardown by number, before the slot is emptied (an empty slot included); a log or
/// a check of the teardown order listens here. Null: nobody listens.
using ServiceTeardownObserver = void (*)(int serviceNumber, EServiceTeardown form);
void SetServiceTeardownObserver(ServiceTeardownObserver observer);
void NotifyServiceTeardown(int serviceNumber, EServiceTeardown form);

/// Deletes the service at the number through its interface T and empties the slot.
template <typename T>
void TearDownService(ServiceKey<T> key)
{
    NotifyServiceTeardown(key.Number(), EServiceTeardown_Delete);
    DestroyService<T>(key);
}

/// Gives the memory of the service at the number back (its pool, or the heap) without running a
/// destructor, and empties the slot: for services with nothing to release.
void DestroyServiceRaw(int serviceNumber);

/// Runs class T's own destructor (not the most derived one the virtual call would reach), gives
/// the memory back to the pool holding it or to the heap, and empties the slot.
template <typename T>
void DestroyServiceDirect(int serviceNumber)
{
    if (!IsServiceNumber(serviceNumber))
        return;
    NotifyServiceTeardown(serviceNumber, EServiceTeardown_Direct);
    T* const object = static_cast<T*>(ServiceTable[serviceNumber]);
    ServiceTable[serviceNumber] = nullptr;
    if (object == nullptr)
        return;
    object->T::~T();
    FreePooledMemory(object);
}
