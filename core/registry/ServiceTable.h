#pragma once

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

/// The current instance of a service as its interface type T (no check: numbers are constants).
template <typename T>
T* GetService(int serviceNumber)
{
    return static_cast<T*>(ServiceTable[serviceNumber]);
}
