/*
 * Keeps a channel's two small tables, records with their AI and targets with their group, packed
 * and sorted by key address. The public methods only pick the array, count and key member; the
 * shared templates above them do the searching and shifting. Inserting or erasing moves entries,
 * so a pointer or reference got earlier may then name a different entry.
 */
#include "ai/pursuit/manager/VehicleAiChannel.h"

#include <algorithm>
#include <functional>

namespace
{
template <typename Entry, size_t N, typename Key>
Entry* Find(std::array<Entry, N>& entries, uint32_t count, const Key* key, Key* Entry::*member)
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].*member == key)
            return &entries[i];
    return nullptr;
}

template <typename Entry, size_t N, typename Key>
Entry& Insert(std::array<Entry, N>& entries, uint32_t& count, Key* key, Key* Entry::*member)
{
    uint32_t at = 0;
    // std::less gives a total order even for pointers to unrelated objects, which the plain
    // operator does not promise.
    while (at < count && std::less<const void*>()(entries[at].*member, key))
        ++at;
    // Copying from the back keeps the overlapping entries intact. The count must be below N here,
    // or the last entry would land past the end of the array.
    std::copy_backward(entries.begin() + at, entries.begin() + count, entries.begin() + count + 1);
    entries[at] = Entry{};
    entries[at].*member = key;
    ++count;
    return entries[at];
}

template <typename Entry, size_t N, typename Key>
void Erase(std::array<Entry, N>& entries, uint32_t& count, const Key* key, Key* Entry::*member)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (entries[i].*member != key)
            continue;
        std::copy(entries.begin() + i + 1, entries.begin() + count, entries.begin() + i);
        // The slot left over after the shift is blanked, so no stale pointers stay behind the
        // count.
        entries[--count] = Entry{};
        return;
    }
}
} // namespace

VehicleAiChannel::VehicleEntry* VehicleAiChannel::FindVehicle(const AiControlRecord* record)
{
    return Find(m_vehicles, m_vehicleCount, record, &VehicleEntry::m_record);
}

VehicleAiChannel::TargetEntry* VehicleAiChannel::FindTarget(const AiPursuitTargetRef* target)
{
    return Find(m_targets, m_targetCount, target, &TargetEntry::m_target);
}

VehicleAiChannel::VehicleEntry& VehicleAiChannel::InsertVehicle(AiControlRecord* record)
{
    return Insert(m_vehicles, m_vehicleCount, record, &VehicleEntry::m_record);
}

VehicleAiChannel::TargetEntry& VehicleAiChannel::InsertTarget(AiPursuitTargetRef* target)
{
    return Insert(m_targets, m_targetCount, target, &TargetEntry::m_target);
}

void VehicleAiChannel::EraseVehicle(const AiControlRecord* record)
{
    Erase(m_vehicles, m_vehicleCount, record, &VehicleEntry::m_record);
}

void VehicleAiChannel::EraseTarget(const AiPursuitTargetRef* target)
{
    Erase(m_targets, m_targetCount, target, &TargetEntry::m_target);
}
