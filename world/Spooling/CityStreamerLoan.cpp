/*
 * Empties the zones for a shutdown and lends one super region zone's buffer out as a temporary
 * heap. A flush starts with BeginFlush and is then polled through FlushStatus until it answers
 * OKToRelease, which also needs the loan to be settled. A loan is polled through BeginZoneLoan
 * until it returns 0, serves allocations while it is open, and ends with EndZoneLoan or with the
 * last FreeLoan after it. m_loanState and m_loanBlocks tie these calls together.
 */
#include "world/Spooling/CityStreamer.h"

#include "world/Spooling/CityLayoutReader.h"

// ---- Flush and loan ----------------------------------------------------------------------------

void CityStreamer::BeginFlush()
{
    m_flushing = true;
    // A city load in flight is given up: its zone's entity ends with the others.
    if (m_cityLoading != nullptr && m_state != ECityStreamerState_CityLoadInProgress)
    {
        // This drops a load that still waits for its zone. One already in progress keeps its
        // record and zone, and FlushStatus closes it once the stores are idle.
        m_cityLoading->m_zoneSlotState = kSlotNone;
        m_cityLoading = nullptr;
        m_pendingZone = -1;
        m_state = ECityStreamerState_Idle;
    }
    EndAllZones();
}

ESpoolStatus CityStreamer::FlushStatus()
{
    if (m_state == ECityStreamerState_CityLoadInProgress && m_reader != nullptr && m_reader->AllStoresIdle())
    {
        m_cityLoading->m_zoneSlotState = kSlotLoaded;
        m_cityLoading = nullptr;
        m_pendingZone = -1;
        m_state = ECityStreamerState_Idle;
    }
    EndAllZones();
    bool allFree = true;
    for (uint32_t i = 0; i < kZoneCount; ++i)
    {
        if (m_zones[i].m_store == nullptr)
            continue;
        // Super region zones beyond the number in use do not hold up the flush: with
        // m_superRegionZones at 2, the third is skipped.
        if (i >= kFirstSuperRegionZone && i < kFirstSuperRegionZone + 3 && i >= kFirstSuperRegionZone + m_superRegionZones)
            continue;
        // A lent zone is never free while it is lent.
        if (!IsZoneFree(i))
            allFree = false;
    }
    const bool loanSettled = m_loanState == EZoneLoanState_None || m_loanState == EZoneLoanState_Returned;
    return allFree && loanSettled ? ESpoolStatus_OKToRelease : ESpoolStatus_ShuttingDown;
}

// Returns 0 once the heap is open and 1 while the caller has to ask again. The owner is taken when
// a loan starts; calls during eviction leave it as it was.
int CityStreamer::BeginZoneLoan(void* owner)
{
    switch (m_loanState)
    {
    case EZoneLoanState_None:
    case EZoneLoanState_Returned: {
        m_loanOwner = owner;
        int chosen = -1;
        float largest = 0.0f;
        for (uint32_t i = kFirstSuperRegionZone; i < kFirstRegionZone; ++i)
        {
            const Zone& zone = m_zones[i];
            if (zone.m_store == nullptr || int(i) == m_pendingZone)
                continue;
            if (IsZoneFree(i))
            {
                chosen = int(i);
                break;
            }
            // With no free zone, the loaded holder needed latest gives way: of priorities 0, 4 and
            // 9, the one at 9. Since largest starts at 0, a holder needed now is not evicted.
            if (zone.m_record != nullptr && IsLoaded(*zone.m_record) && zone.m_record->m_priority > largest)
            {
                largest = zone.m_record->m_priority;
                chosen = int(i);
            }
        }
        if (chosen < 0)
            return 1;
        m_loanZone = chosen;
        m_zones[chosen].m_store->Lend();
        m_loanState = EZoneLoanState_Evicting;
        if (m_zones[chosen].m_record != nullptr)
        {
            EndZoneEntity(uint32_t(chosen));
            return 1;
        }
        [[fallthrough]];
    }
    case EZoneLoanState_Evicting: {
        if (!IsZoneFree(uint32_t(m_loanZone)))
            return 1;
        Zone& zone = m_zones[m_loanZone];
        // On failure the state stays at evicting, so the next call tries again.
        if (m_loanHeap.Initialise(zone.m_store->GetBuffer(), zone.m_size) != 0)
            return 1;
        m_loanBlocks.clear();
        m_loanBytes = 0;
        m_loanState = EZoneLoanState_Open;
        return 0;
    }
    case EZoneLoanState_Open: return 0;
    case EZoneLoanState_Closing:
    default: return 1;
    }
}

int CityStreamer::EndZoneLoan()
{
    // Blocks still out keep the zone lent. Closing refuses new allocations, and the FreeLoan that
    // empties the map returns the zone.
    if (!m_loanBlocks.empty())
    {
        m_loanState = EZoneLoanState_Closing;
        return 1;
    }
    ReturnLoanZone();
    return 0;
}

bool CityStreamer::IsHeapOnLoan() const
{
    return m_loanState == EZoneLoanState_Open || m_loanState == EZoneLoanState_Closing;
}

void* CityStreamer::AllocateLoanAligned(uint32_t alignment, uint32_t size)
{
    // The heap takes a signed size, so anything above INT32_MAX is refused before the cast.
    if (m_loanState != EZoneLoanState_Open || size > uint32_t(INT32_MAX))
        return nullptr;
    void* const block = m_loanHeap.AllocateAligned(alignment, int32_t(size));
    if (block == nullptr)
        return nullptr;
    if (m_loanBlocks.size() >= kMaxLoanBlocks)
    {
        // A block the map cannot record could never be given back.
        m_loanHeap.Free(block);
        return nullptr;
    }
    m_loanBlocks[block] = size;
    m_loanBytes += size;
    return block;
}

void* CityStreamer::AllocateLoan(uint32_t size)
{
    return AllocateLoanAligned(16, size);
}

void CityStreamer::FreeLoan(void* block)
{
    const auto found = m_loanBlocks.find(block);
    // Null, foreign or already freed pointers are not in the map and are ignored.
    if (found == m_loanBlocks.end())
        return;
    m_loanBytes -= found->second;
    m_loanBlocks.erase(found);
    // The block goes back before ReturnLoanZone, which replaces the heap it came from.
    m_loanHeap.Free(block);
    if (m_loanBlocks.empty() && m_loanState == EZoneLoanState_Closing)
    {
        m_loanClosingSteps = 0;
        ReturnLoanZone();
    }
}

void CityStreamer::FreeLoanEntry(void* block)
{
    FreeLoan(block);
}

void CityStreamer::ReturnLoanZone()
{
    // The heap lets go of the buffer before the store gets it back through Unlend.
    m_loanHeap = HeapBig();
    if (m_loanZone >= 0 && m_zones[m_loanZone].m_store != nullptr)
        m_zones[m_loanZone].m_store->Unlend();
    m_loanOwner = nullptr;
    m_loanZone = -1;
    m_loanState = EZoneLoanState_Returned;
}
