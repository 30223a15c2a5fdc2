/*
 * Keeps a fixed-size list of vehicles, each paired with the owner pointer it was added with, and
 * answers lookups from that list. Explicit removal and the watch's removal callback both end in
 * Drop, so the entries stay packed at the front in the order they came. The free functions at the
 * end create, destroy and fetch the service under its world service id, using the creator
 * registered there.
 */
#include "ai/pursuit/manager/MissionVehicleProviderService.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/ServiceTeardown.h"

#include <algorithm>

MissionVehicleProviderService::~MissionVehicleProviderService()
{
    Clear();
}

bool MissionVehicleProviderService::IsListed(const VehicleBody* vehicle) const
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_entries[i].m_vehicle == vehicle)
            return true;
    return false;
}

bool MissionVehicleProviderService::Add(VehicleBody* vehicle, const void* owner)
{
    // A null vehicle or a full list is refused, but a vehicle already listed is accepted again as
    // a further entry.
    if (vehicle == nullptr || m_count >= kMaxEntries)
        return false;
    // The new entry is not stored yet, so during this call IsListed answers from the older entries
    // alone.
    Watch(vehicle);
    m_entries[m_count++] = Entry{vehicle, owner};
    return true;
}

uint32_t MissionVehicleProviderService::Drop(const VehicleBody* vehicle)
{
    Entry* const end = m_entries + m_count;
    // remove_if keeps the order of the survivors. Dropping A from A, B, A, C leaves B, C, blanks
    // the last two slots and returns 2.
    Entry* const kept =
        std::remove_if(m_entries, end, [vehicle](const Entry& entry) { return entry.m_vehicle == vehicle; });
    std::fill(kept, end, Entry{});
    const uint32_t removed = static_cast<uint32_t>(end - kept);
    m_count -= removed;
    return removed;
}

bool MissionVehicleProviderService::Remove(VehicleBody* vehicle)
{
    return Drop(vehicle) > 0;
}

void MissionVehicleProviderService::Clear()
{
    while (m_count > 0)
        m_entries[--m_count] = Entry{};
}

const void* MissionVehicleProviderService::FindOwner(const VehicleBody* vehicle) const
{
    // For a vehicle listed twice, the owner of its oldest entry is the answer.
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_entries[i].m_vehicle == vehicle)
            return m_entries[i].m_owner;
    return nullptr;
}

VehicleBody* MissionVehicleProviderService::GetVehicle(uint32_t index) const
{
    return index < m_count ? m_entries[index].m_vehicle : nullptr;
}

VehicleBody* MissionVehicleProviderService::FindNearestEnterable(const CharacterInterface* character, float radius,
                                                                 float maxSpeed)
{
    return character != nullptr ? FindEnterableVehicle(*this, *character, radius, maxSpeed, GetMaxHeightDifference())
                                : nullptr;
}

MissionVehicleProvider* CreateMissionVehicleProvider()
{
    return StoreCreatedService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
}

void DestroyMissionVehicleProvider()
{
    TearDownService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
}

MissionVehicleProvider* GetMissionVehicleProvider()
{
    return GetService<MissionVehicleProvider>(EWorldService_MissionVehicleProvider);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<MissionVehicleProviderService, MissionVehicleProvider>,
                    EWorldService_MissionVehicleProvider);
}};
