#pragma once

#include "core/registry/ServiceTypes.h"

#include <type_traits>

/// Service numbers run from 0 to 200.
inline constexpr int kServiceCount = 201;

/// True for a number that names a slot of the service table.
constexpr bool IsServiceNumber(int serviceNumber)
{
    return serviceNumber >= 0 && serviceNumber < kServiceCount;
}

/// The current instance of every service, by service number; null while the service does not
/// exist. A slot holds the pointer to the interface by which the service is known (the one its
/// creator answers), so it is read back as exactly that type: see GetService. Constant-initialised,
/// so it may be read from any static initialiser. Main thread only.
extern void* ServiceTable[kServiceCount];

/// Never defined and not constexpr: ServiceKey calls it only for a number whose slot does not hold
/// the type asked for, which turns the mistake into a compile error that names it.
void AskedForAServiceAsATypeItsSlotDoesNotHold();

/// A service number checked at compile time against the type T its slot is declared to hold
/// (ServiceTypes.h). It can only be made from a constant.
template <typename T>
class ServiceKey
{
public:
    consteval ServiceKey(int serviceNumber) : m_serviceNumber(serviceNumber)
    {
        if (!kServiceNumbersOf<T>.Contains(serviceNumber))
            AskedForAServiceAsATypeItsSlotDoesNotHold();
    }

    constexpr int Number() const { return m_serviceNumber; }

private:
    int m_serviceNumber;
};

/// The current instance of a service as the interface type T its slot holds; asking for another
/// type does not compile.
template <typename T>
T* GetService(ServiceKey<T> key)
{
    return static_cast<T*>(ServiceTable[key.Number()]);
}

/// Stores a service in its slot as the type the slot holds (a derived object is converted to that
/// interface first) and answers what the slot held before.
template <typename T>
T* SetService(ServiceKey<T> key, std::type_identity_t<T>* service)
{
    T* const previous = GetService<T>(key);
    ServiceTable[key.Number()] = service;
    return previous;
}

/// A slot read as T without any check, for a number chosen at run time (the game states a parent
/// lists, an input context's source): the caller vouches that the slot holds a T.
template <typename T>
T* GetServiceInSlot(int serviceNumber)
{
    return static_cast<T*>(ServiceTable[serviceNumber]);
}
