#pragma once

// Searches over the running missions' entity instances: slot by slot from the first, each loaded
// and active mission's actor list in order; the first match wins, null entries and missions that
// are not active are skipped. With no mission system every search answers null.
#include <cstdint>

class EntityInstance;
class MissionSystem;
class VehicleBody;

/// What a vehicle instance answers beyond the entity instance interface: whether the world vehicle
/// it made stands for an entity (the vehicle's entity query). The world vehicle itself is its
/// interface kind 0.
class MissionVehicleEntityQuery
{
public:
    virtual ~MissionVehicleEntityQuery() = default;
    virtual bool VehicleStandsFor(const void* entity) const = 0;
};

/// A look-up's answer: the found pointer, or null.
template <typename T>
struct LookupResult
{
    T* m_found = nullptr;
};

LookupResult<EntityInstance> FindInstanceByUserWords(const MissionSystem* missions, uint32_t first, uint32_t second);
/// The first vehicle instance whose world vehicle is the one given (null finds nothing).
LookupResult<EntityInstance> FindVehicleInstanceByVehicle(const MissionSystem* missions, const VehicleBody* vehicle);
/// The world vehicle of the first vehicle instance whose vehicle stands for the entity.
LookupResult<VehicleBody> FindVehicleInstanceByEntity(const MissionSystem* missions, const void* entity);
