#pragma once

#include "core/registry/DeleteObject.h"
#include "core/registry/FactoryTable.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceTable.h"

/// The creators of the services, by service number (0-200). Every file that defines a service
/// registers its creator from its static registration routine (StaticRegistration.h); the table is
/// constant-initialised, so registering works from any static initialiser in any order.
class ServiceRegistry
{
public:
    using Table = FactoryTable<kServiceCount>;

    static Table& Instance();
};

/// Stores the creator of a service number; a later registration of the same number replaces it.
/// False (nothing stored) for a number outside 0-200 or a null creator.
bool RegisterService(ObjectCreator creator, int serviceNumber);

/// A new object from the number's creator; it does not touch the ServiceTable: the caller stores
/// it. Null when the creator fails or the number has no creator.
void* CreateService(int serviceNumber);

/// CreateService as the interface type T the number's slot holds; another type does not compile.
template <typename T>
T* CreateService(ServiceKey<T> key)
{
    return static_cast<T*>(CreateService(key.Number()));
}

/// CreateService, storing the result (null included) in the ServiceTable slot; null for a number
/// outside 0-200, which leaves the table untouched.
void* StoreCreatedService(int serviceNumber);

/// StoreCreatedService as the interface type T the number's slot holds; another type does not
/// compile.
template <typename T>
T* StoreCreatedService(ServiceKey<T> key)
{
    return static_cast<T*>(StoreCreatedService(key.Number()));
}

/// StoreCreatedService for a number chosen at run time (a child state a parent lists), read as T
/// without a check: the caller vouches that the number's creator answers a T.
template <typename T>
T* StoreCreatedServiceInSlot(int serviceNumber)
{
    return static_cast<T*>(StoreCreatedService(serviceNumber));
}

/// Deletes the service held in the slot (DeleteObject, through its interface type T, which the
/// caller vouches is the type the creator answers) and then clears the slot; an empty slot is only
/// cleared, a number outside 0-200 is ignored. For a number chosen at run time; DestroyService
/// checks the type of a constant one.
template <typename T>
void DestroyServiceInSlot(int serviceNumber)
{
    if (!IsServiceNumber(serviceNumber))
    {
        return;
    }
    DeleteObject(static_cast<T*>(ServiceTable[serviceNumber]));
    ServiceTable[serviceNumber] = nullptr;
}

/// DestroyServiceInSlot through the interface type T the number's slot holds; another type does
/// not compile.
template <typename T>
void DestroyService(ServiceKey<T> key)
{
    DestroyServiceInSlot<T>(key.Number());
}

/// DestroyService for a plain record without destructor (made by CreatePlainRecord or in a pool):
/// only returns its memory, then clears the slot.
void DestroyPlainService(int serviceNumber);
