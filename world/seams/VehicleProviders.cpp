#include "world/ServiceTeardown.h"
#include "world/seams/SimulationSeams.h"

#include "core/app/CharacterInterface.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cfloat>
#include <cmath>

// The sources of vehicles characters may take, and service 111 that puts them behind one provider.

namespace
{
AllVehiclesProvider* s_vehicleProvider = nullptr;
/// The ambient traffic and the police response offer no vehicles for entry yet.
constexpr uint32_t kTrafficCount = 0;
constexpr uint32_t kPoliceCount = 0;

MissionVehicleProvider* MissionSource()
{
    return GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
}
} // namespace

float AllVehiclesProvider::GetSpeedLimit() const
{
    // Traffic, missions, police in turn; a later one replaces only when strictly smaller.
    const MissionVehicleProvider* const missions = MissionSource();
    const float sources[] = {kDefaultEntrySpeedLimit,
                             missions != nullptr ? missions->GetSpeedLimit() : kDefaultEntrySpeedLimit,
                             kDefaultEntrySpeedLimit};
    float reach = kDefaultEntrySpeedLimit;
    for (const float source : sources)
        if (source < reach)
            reach = source;
    return reach;
}

uint32_t AllVehiclesProvider::GetCount() const
{
    const MissionVehicleProvider* const missions = MissionSource();
    return kTrafficCount + (missions != nullptr ? missions->GetCount() : 0u) + kPoliceCount;
}

VehicleBody* AllVehiclesProvider::GetVehicle(uint32_t index) const
{
    if (index < kTrafficCount)
        return nullptr;
    index -= kTrafficCount;
    const MissionVehicleProvider* const missions = MissionSource();
    const uint32_t missionCount = missions != nullptr ? missions->GetCount() : 0u;
    if (index < missionCount)
        return missions->GetVehicle(index);
    return nullptr;
}

VehicleBody* AllVehiclesProvider::FindNearestEnterable(const CharacterInterface* character, float radius,
                                                       float maxSpeed)
{
    return character != nullptr ? FindEnterableVehicle(*this, *character, radius, maxSpeed, GetMaxHeightDifference())
                                : nullptr;
}

void AllVehiclesProvider::Take(VehicleBody* vehicle)
{
    if (MissionVehicleProvider* const missions = MissionSource())
        missions->Take(vehicle);
}

void AllVehiclesProvider::Release(VehicleBody*& vehicle)
{
    if (MissionVehicleProvider* const missions = MissionSource())
        missions->Release(vehicle);
}

VehicleBody* FindEnterableVehicle(const VehicleProvider& provider, const PositionedObject& character, float reach,
                                  float maxSpeed, float maxHeightDifference)
{
    float best = FLT_MAX;
    VehicleBody* chosen = nullptr;
    const Vector4 from = character.GetPositionValue();
    const uint32_t count = provider.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        VehicleBody* const vehicle = provider.GetVehicle(i);
        if (vehicle == nullptr)
            continue;
        const Vector4 d = vehicle->GetPositionValue().Subtract(from);
        if (std::fabs(d.y) > maxHeightDifference)
            continue;
        const float s = d.x * d.x + d.y * d.y + d.z * d.z;
        if (s < reach * reach && s < best && vehicle->GetSpeed() < maxSpeed)
        {
            best = s;
            chosen = vehicle;
        }
    }
    return chosen;
}

void CreateVehicleProvider()
{
    s_vehicleProvider = StoreCreatedService<AllVehiclesProvider>(EWorldService_AllVehiclesProvider);
}

void ReleaseVehicleProvider()
{
    if (s_vehicleProvider != nullptr)
        TearDownService<AllVehiclesProvider>(EWorldService_AllVehiclesProvider);
    s_vehicleProvider = nullptr;
}

AllVehiclesProvider* GetVehicleProvider()
{
    return s_vehicleProvider;
}
