/*
 * Chooses what gives up memory when more urgent data needs it, both for request records by
 * resource kind and for the fixed city zones. A larger m_priority means needed later, so both
 * halves look for the holder with the largest value and displace it only for a smaller one.
 * Picking a victim marks its id in a sorted table for its kind, and the mark stays until the id is
 * forgotten or released. On the zone side, PickZone asks ZoneGroup for the range to search,
 * IsZoneFree for an empty place and EndZoneEntity to displace an occupant. Unloading takes two
 * steps: EndZoneEntity starts it and a later IsZoneFree completes it.
 */
#include "world/Spooling/CityStreamer.h"

#include "world/Spooling/CityLayoutReader.h"
#include "world/Spooling/SpoolPackage.h"

#include <algorithm>

// ---- Eviction ----------------------------------------------------------------------------------

bool CityStreamer::IsEvicted(int kind, uint16_t id) const
{
    return IsResourceKind(kind) && std::binary_search(m_evicted[kind].begin(), m_evicted[kind].end(), id);
}

// Scans list C for the id needed longest after `priority`, and marks it evicted before returning
// it, so a second call cannot pick the same id.
int32_t CityStreamer::PickEvictionVictim(int kind, uint16_t id, float priority)
{
    if (!IsResourceKind(kind) || m_evicted[kind].size() >= kMaxEvicted)
        return StreamEntityRecord::kNone;
    const SpoolPackage* const package = m_packages != nullptr ? m_packages[kind] : nullptr;
    const StreamEntityRecord* best = nullptr;
    // A victim must be needed more than 0.1 later than the request: for priority 2.0, a candidate
    // at 2.05 is passed over and one at 5.0 qualifies with a gap of 3.0.
    float bestGap = 0.1f;
    for (const StreamEntityRecord* candidate : m_listC)
    {
        if (candidate->m_kind != kind || candidate->m_id == int32_t(id))
            continue;
        const uint16_t candidateId = uint16_t(candidate->m_id);
        if ((m_loading != nullptr && m_loading->m_kind == kind && m_loading->m_id == candidate->m_id) ||
            IsEvicted(kind, candidateId) || (package != nullptr && package->IsDisplaced(candidateId)) ||
            !candidate->m_hasPosition || candidate->m_priority == 0.0f)
            continue;
        // Every request of the id must be as far off as this one.
        const bool farthest = std::all_of(m_listC.begin(), m_listC.end(), [&](const StreamEntityRecord* other) {
            return other->m_kind != kind || other->m_id != candidate->m_id ||
                   (other->m_hasPosition && other->m_priority >= candidate->m_priority);
        });
        // Only the soonest request of an id gets through the test above: with the same id wanted
        // at 5.0 and 8.0, the gap is measured from 5.0.
        const float gap = candidate->m_priority - priority;
        if (farthest && gap > bestGap)
        {
            best = candidate;
            bestGap = gap;
        }
    }
    if (best == nullptr)
        return StreamEntityRecord::kNone;
    std::vector<uint16_t>& table = m_evicted[kind];
    // Inserting at the upper bound keeps the table sorted, which the binary searches in IsEvicted
    // and ForgetEvicted rely on.
    table.insert(std::upper_bound(table.begin(), table.end(), uint16_t(best->m_id)), uint16_t(best->m_id));
    return best->m_id;
}

void CityStreamer::ForgetEvicted(int kind, int32_t id)
{
    if (!IsResourceKind(kind))
        return;
    std::vector<uint16_t>& table = m_evicted[kind];
    const auto found = std::lower_bound(table.begin(), table.end(), uint16_t(id));
    // Comparing at full width keeps a negative id from matching: -1 narrows to 65535 for the
    // search but does not equal a stored 65535.
    if (found != table.end() && int32_t(*found) == id)
        table.erase(found);
}

void CityStreamer::ReleaseEvicted(int kind, int32_t id)
{
    ForgetEvicted(kind, id);
    for (size_t i = 0; i < m_listC.size();)
    {
        StreamEntityRecord* const record = m_listC[i];
        if (record->m_kind != kind || record->m_id != id)
        {
            ++i;
            continue;
        }
        m_listC.erase(m_listC.begin() + ptrdiff_t(i));
        // The index stays put here, because the erase moved the next record into this position.
        record->m_state = EStreamEntityState_NotNd;
        Insert(m_listA, record, kMaxPinned);
    }
}

// ---- Zones -------------------------------------------------------------------------------------

void CityStreamer::ZoneGroup(int type, uint32_t& first, uint32_t& last) const
{
    switch (type)
    {
    case ECityEntityType_PermRegion: first = last = kPermanentZone; return;
    case ECityEntityType_ExtInterior: first = last = kInteriorZone; return;
    case ECityEntityType_SuperRegion:
    case ECityEntityType_IntInterior:
        first = kFirstSuperRegionZone;
        // With three zones in use the range is 2 to 4; with none, last becomes 1, below first,
        // which PickZone takes as an empty group.
        last = kFirstSuperRegionZone + m_superRegionZones - 1;   // none when no zone is in use
        return;
    case ECityEntityType_Region: first = kFirstRegionZone; last = kLastRegionZone; return;
    default: first = 1; last = 0; return;
    }
}

bool CityStreamer::IsZoneFree(uint32_t index)
{
    Zone& zone = m_zones[index];
    if (zone.m_store == nullptr || zone.m_record != nullptr)
        return false;
    if (zone.m_unloadPending)
    {
        // While the unload is unfinished the flag stays set, so the next call tries again.
        if (!zone.m_store->Finish(true))
            return false;
        zone.m_unloadPending = false;
    }
    return zone.m_store->State() == CityZoneStore::EState_Idle;
}

bool CityStreamer::EndZoneEntity(uint32_t index)
{
    Zone& zone = m_zones[index];
    if (zone.m_record == nullptr || zone.m_store == nullptr)
        return true;
    // Leaves before anything is changed, so the zone still holds its record and the call can be
    // repeated.
    if (zone.m_store->State() == CityZoneStore::EState_Loading && !zone.m_store->Finish(true))
        return false;
    if (zone.m_active)
    {
        zone.m_store->Deactivate();
        zone.m_active = false;
    }
    zone.m_record->m_zoneSlotState = kSlotNone;
    zone.m_record = nullptr;
    zone.m_loadFailed = false;
    zone.m_store->Unload();
    zone.m_unloadPending = true;
    return true;
}

void CityStreamer::EndAllZones()
{
    for (uint32_t i = 0; i < kZoneCount; ++i)
        EndZoneEntity(i);
}

int CityStreamer::PickZone(int type, float priority, bool inner)
{
    uint32_t first = 0;
    uint32_t last = 0;
    ZoneGroup(type, first, last);
    if (first > last)
        return -1;
    // Gives a free zone at once, otherwise the loaded one needed latest; -2 means zones were
    // considered but none can be had, -3 that none qualified.
    auto choose = [&](auto&& considered) -> int {
        int chosen = -1;
        float largest = 0.0f;
        bool any = false;
        for (uint32_t i = first; i <= last; ++i)
        {
            const Zone& zone = m_zones[i];
            if (zone.m_store == nullptr || zone.m_store->IsLent() || int(i) == m_pendingZone || !considered(zone))
                continue;
            any = true;
            if (IsZoneFree(i))
                return int(i);
            if (zone.m_record != nullptr && IsLoaded(*zone.m_record) && zone.m_record->m_priority > largest)
            {
                largest = zone.m_record->m_priority;
                chosen = int(i);
            }
        }
        return any ? (chosen >= 0 ? chosen : -2) : -3;
    };
    int chosen = -3;
    // An inner interior first tries to replace another inner interior, and turns to the whole
    // group only if no zone holds one.
    if (inner)
        chosen = choose([](const Zone& zone) {
            return zone.m_record != nullptr && zone.m_record->m_entityType == ECityEntityType_IntInterior;
        });
    if (chosen == -2)
        return -1;   // zones hold inner interiors, but none can be had
    if (chosen == -3)
        chosen = choose([](const Zone&) { return true; });
    if (chosen < 0)
        return -1;
    Zone& zone = m_zones[chosen];
    if (zone.m_record == nullptr)
        return IsZoneFree(uint32_t(chosen)) ? chosen : -1;
    // Equal priorities leave the occupant in place, so two records needed at the same time don't
    // keep displacing each other.
    if (!(priority < zone.m_record->m_priority))
        return -1;
    EndZoneEntity(uint32_t(chosen));
    return chosen;
}
