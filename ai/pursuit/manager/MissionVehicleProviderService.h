#pragma once

#include "ai/pursuit/manager/VehicleRemovalWatch.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

/// The vehicles missions own, offered for entry with their owners in the order they came (oldest
/// first). A vehicle may be listed more than once; removal takes every entry of it. A vehicle the
/// vehicle system removes leaves the list at once, so no entry outlives its vehicle.
class MissionVehicleProviderService final : public MissionVehicleProvider,
                                            private VehicleRemovalWatch<MissionVehicleProvider::kMaxEntries>
{
public:
    MissionVehicleProviderService() = default;
    ~MissionVehicleProviderService() override;
    MissionVehicleProviderService(const MissionVehicleProviderService&) = delete;
    MissionVehicleProviderService& operator=(const MissionVehicleProviderService&) = delete;

    bool Add(VehicleBody* vehicle, const void* owner) override;
    bool Remove(VehicleBody* vehicle) override;
    void Clear() override;
    const void* FindOwner(const VehicleBody* vehicle) const override;
    uint32_t GetCount() const override { return m_count; }
    VehicleBody* GetVehicle(uint32_t index) const override;
    VehicleBody* FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed) override;

private:
    struct Entry
    {
        VehicleBody* m_vehicle = nullptr;
        const void* m_owner = nullptr;
    };
    void OnWatchedVehicleRemoved(const VehicleBody* vehicle) override { Drop(vehicle); }
    bool IsStillNeeded(const VehicleBody* vehicle) const override { return IsListed(vehicle); }
    /// Takes every entry of the vehicle out; answers how many went.
    uint32_t Drop(const VehicleBody* vehicle);
    bool IsListed(const VehicleBody* vehicle) const;

    Entry m_entries[kMaxEntries];
    uint32_t m_count = 0;
};

/// Makes service 173 through the registry and keeps it as the running provider.
MissionVehicleProvider* CreateMissionVehicleProvider();
/// Destroys service 173 and forgets it.
void DestroyMissionVehicleProvider();
/// The running provider, or null while no game world runs.
MissionVehicleProvider* GetMissionVehicleProvider();
