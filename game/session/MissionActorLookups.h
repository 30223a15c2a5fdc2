#pragma once

#include <cstdint>
#include <span>

class VehicleBody;

/// Something a running mission placed in the city, as the look-ups see it: its identifying pair of
/// user words, its type, and (for a vehicle instance) the world vehicle it made.
class MissionPlacedInstance
{
public:
    static constexpr uint32_t kVehicleTypeId = 112;

    virtual ~MissionPlacedInstance() = default;

    virtual uint32_t GetTypeId() const = 0;
    virtual void GetUserWords(uint32_t& first, uint32_t& second) const = 0;
    /// The world vehicle this instance made; null before it exists or for other types.
    virtual VehicleBody* GetVehicle() const { return nullptr; }
    /// True when that vehicle reports the entity as its own.
    virtual bool VehicleStandsFor(const void* /*entity*/) const { return false; }
};

/// The mission system's slots as the look-ups search them.
class MissionInstanceSource
{
public:
    virtual ~MissionInstanceSource() = default;

    virtual int32_t GetMissionCount() const = 0;
    /// The instances the slot's mission placed, in list order (entries may be null); empty when the
    /// slot's mission is not loaded and active.
    virtual std::span<MissionPlacedInstance* const> GetPlacedInstances(int32_t slot) const = 0;

    /// The mission system as this interface; null while there is none.
    static const MissionInstanceSource* Get();
    /// Installs the source the look-ups search (null: none).
    static void Install(const MissionInstanceSource* source);
};

/// A look-up's answer: the found pointer, or null.
template <typename T>
struct LookupResult
{
    T* m_found = nullptr;
};

// Searches over the running missions, slot by slot from the first and each mission's instances in
// list order; the first match wins. With no mission source every search answers null.

LookupResult<MissionPlacedInstance> FindInstanceByUserWords(const MissionInstanceSource* missions, uint32_t first,
                                                            uint32_t second);
/// The first vehicle instance whose world vehicle is the one given (null finds nothing).
LookupResult<MissionPlacedInstance> FindVehicleInstanceByVehicle(const MissionInstanceSource* missions,
                                                                 const VehicleBody* vehicle);
/// The world vehicle of the first vehicle instance whose vehicle stands for the entity.
LookupResult<VehicleBody> FindVehicleInstanceByEntity(const MissionInstanceSource* missions, const void* entity);
