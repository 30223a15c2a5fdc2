#include "world/ServiceTeardown.h"
#include "world/seams/SimulationSeams.h"

#include "core/app/seams/CharacterInterface.h"
#include "vehicles/bodies/VehicleBody.h"

#include <cfloat>
#include <cmath>

// The sources of vehicles characters may take, and service 111 that puts them behind one provider.

namespace
{
AllVehiclesProvider* s_vehicleProvider = nullptr;

/// The three sources in the order of the summed index space: traffic, missions, police. A source
/// whose service is not up is null. The traffic population and the police response are providers
/// beside their own service interfaces.
struct VehicleSources
{
    VehicleProvider* m_sources[3];
};

VehicleSources Sources()
{
    return VehicleSources{
        {dynamic_cast<VehicleProvider*>(GetService<TrafficPopulationService>(EWorldService_TrafficPopulation)),
         GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider),
         dynamic_cast<VehicleProvider*>(GetService<PoliceResponse>(EWorldService_PoliceResponse))}};
}
} // namespace

float AllVehiclesProvider::GetEntryReach() const
{
    // Traffic, missions, police in turn; a later one replaces only when strictly smaller.
    float reach = kDefaultEntryReach;
    for (const VehicleProvider* const source : Sources().m_sources)
        if (source != nullptr && source->GetEntryReach() < reach)
            reach = source->GetEntryReach();
    return reach;
}

uint32_t AllVehiclesProvider::GetCount() const
{
    uint32_t count = 0;
    for (const VehicleProvider* const source : Sources().m_sources)
        count += source != nullptr ? source->GetCount() : 0u;
    return count;
}

VehicleBody* AllVehiclesProvider::GetVehicle(uint32_t index) const
{
    for (const VehicleProvider* const source : Sources().m_sources)
    {
        const uint32_t count = source != nullptr ? source->GetCount() : 0u;
        if (index < count)
            return source->GetVehicle(index);
        index -= count;
    }
    return nullptr;
}

VehicleBody* AllVehiclesProvider::FindNearestEnterable(const CharacterInterface* character, float radius,
                                                       float maxSpeed)
{
    return character != nullptr ? FindEnterableVehicle(*this, *character, radius, maxSpeed, GetMaxHeightDifference())
                                : nullptr;
}

void AllVehiclesProvider::TakeVehicle(VehicleBody* vehicle)
{
    // Each source ignores the vehicles that are not its own.
    for (VehicleProvider* const source : Sources().m_sources)
        if (source != nullptr)
            source->TakeVehicle(vehicle);
}

void AllVehiclesProvider::ReleaseVehicle(VehicleBody*& vehicle)
{
    for (VehicleProvider* const source : Sources().m_sources)
        if (source != nullptr && vehicle != nullptr)
            source->ReleaseVehicle(vehicle);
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
