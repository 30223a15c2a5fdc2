#pragma once

// Searches over the running missions' entity instances: slot by slot from the first, each loaded
// and active mission's actor list in order; the first match wins, null entries and missions that
// are not active are skipped. With no mission system every search answers null.
#include <cstdint>

class EntityInstance;
class MissionSystem;
class MissionVehicleBase;
class VehicleBody;

/// A look-up's answer: the found pointer, or null.
template <typename T>
struct LookupResult
{
    T* m_found = nullptr;
};

LookupResult<EntityInstance> FindInstanceByUserWords(const MissionSystem* missions, uint32_t first, uint32_t second);
/// The vehicle instance whose world object it is (null finds nothing).
LookupResult<EntityInstance> FindVehicleInstanceOfWorldObject(const MissionSystem* missions, const void* worldObject);
/// The mission vehicle (a vehicle instance's world object) that holds the vehicle while linked.
LookupResult<MissionVehicleBase> FindMissionVehicleOfBody(const MissionSystem* missions, const VehicleBody* vehicle);
