/*
 * Starts loads and carries the one in progress forward, either a city entity going into a zone or
 * a standard asset record. StartLoad and StartCityLoad set m_state without looking at it, so they
 * need an idle streamer; repeated AdvanceLoad calls then bring it back to idle. m_loading belongs
 * to the standard path, m_cityLoading and m_pendingZone to the city path. The queries at the end
 * judge whether play has to wait, reading a priority of 0 as needed now.
 */
#include "world/Spooling/CityStreamer.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkLoader.h"
#include "world/Spooling/CityLayoutReader.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolPackage.h"

// ---- Loads -------------------------------------------------------------------------------------

void CityStreamer::StepRecord(StreamEntityRecord* record, EZoneState zone)
{
    // AdvanceLoad steps the record in m_loading itself, with EZoneState_LdNow, so it is left out
    // here.
    if (record != m_loading)
        record->Step(zone, *m_host);
}

uint32_t CityStreamer::FreeLoaders(int kind, uint32_t group) const
{
    return m_packages != nullptr && m_packages[kind] != nullptr ? m_packages[kind]->GetFreeLoaderCount(group) : 0;
}

void CityStreamer::StartLoad(StreamEntityRecord* record)
{
    m_elapsed = 0.0f;
    m_loading = record;
    record->BeginLoad();
    // Other requests of the same asset share this load.
    for (size_t i = 0; i < m_listA.size();)
    {
        StreamEntityRecord* const other = m_listA[i];
        if (other == record || other->m_kind != record->m_kind || other->m_id != record->m_id)
        {
            // Advance here alone: after an erase the next entry has moved down to index i.
            ++i;
            continue;
        }
        // A list A request now depends on this load, and pinned mode keeps AdvanceLoad out of the
        // branch that reinitialises the record when it finishes.
        if (record->m_mode == ERequestMode_Replaceable)
            record->m_mode = ERequestMode_Pinned;
        other->MarkDuplicateResident(*m_host);
        m_listA.erase(m_listA.begin() + ptrdiff_t(i));
        Insert(m_listC, other, kMaxPinned);
    }
    for (size_t i = 0; i < m_listB.size();)
    {
        StreamEntityRecord* const other = m_listB[i];
        if (other == record || other->m_kind != record->m_kind || other->m_id != record->m_id)
        {
            ++i;
            continue;
        }
        other->Reset(false, *m_host);
        m_listB.erase(m_listB.begin() + ptrdiff_t(i));
    }
    m_state = ECityStreamerState_StandardLoadInProgress;
}

void CityStreamer::StartCityLoad(StreamEntityRecord* record)
{
    const int zone = PickZone(record->m_entityType, record->m_priority,
                              record->m_entityType == ECityEntityType_IntInterior);
    // With no zone to take, nothing has been changed yet and the streamer keeps its state.
    if (zone < 0)
        return;
    m_pendingZone = zone;
    m_cityLoading = record;
    m_elapsed = 0.0f;
    record->m_zoneSlotState = kSlotPending;
    m_state = ECityStreamerState_PendingCityLoad;
    // If the zone is already free, its store is asked to load within this call; otherwise later
    // AdvanceLoad calls keep checking.
    AdvanceLoad();
}

void CityStreamer::AdvanceLoad()
{
    if (m_state == ECityStreamerState_PendingCityLoad)
    {
        if (!IsZoneFree(uint32_t(m_pendingZone)))
            return;
        Zone& zone = m_zones[m_pendingZone];
        zone.m_record = m_cityLoading;
        // A refused load still enters the in-progress state; the failure is kept in the zone and
        // the slot goes on to kSlotLoaded.
        zone.m_loadFailed = !zone.m_store->LoadEntity(m_cityLoading->m_entityIndex);
        m_cityLoading->m_zoneSlotState = kSlotLoading;
        m_state = ECityStreamerState_CityLoadInProgress;
        return;
    }
    if (m_state == ECityStreamerState_CityLoadInProgress)
    {
        // This waits for the reader's stores together, not just for the store of the pending zone.
        if (m_reader == nullptr || !m_reader->AllStoresIdle())
            return;
        Zone& zone = m_zones[m_pendingZone];
        zone.m_loadFailed = zone.m_loadFailed || zone.m_store->HasLoadFailed();
        m_cityLoading->m_zoneSlotState = kSlotLoaded;
        m_pendingZone = -1;
        m_cityLoading = nullptr;
        m_elapsed = 0.0f;
        m_state = ECityStreamerState_Idle;
        return;
    }
    if (m_state != ECityStreamerState_StandardLoadInProgress)
        return;
    StreamEntityRecord* const record = m_loading;
    // A record that is no longer active, or has left the two loading states, ends the load without
    // registration.
    if (record == nullptr || !record->m_active ||
        (record->m_state != EStreamEntityState_Load && record->m_state != EStreamEntityState_FinReg))
    {
        m_loading = nullptr;
        m_state = ECityStreamerState_Idle;
        return;
    }
    record->Step(EZoneState_LdNow, *m_host);
    if (record->m_state != EStreamEntityState_FinReg)
        return;
    // A failed read is reported but does not stop registration, so the load still ends and the
    // next can start.
    if (record->m_loader != nullptr && record->m_loader->HasLoadFailed())
        TAMSOL_DEV_REPORT("The %s asset 0x%04x could not be read; it is kept without its data.",
                          ResourceKindName(record->m_kind), unsigned(record->m_id));
    record->FinishRegistration();
    // Owner, id and mode are read before Reinitialise can touch the record, because AddEntity uses
    // them at the end.
    SpoolKindOwner* const owner = record->m_package != nullptr ? record->m_package->GetOwner() : nullptr;
    const uint16_t id = uint16_t(record->m_id);
    const int mode = record->m_mode;
    // A replaceable record leaves list B and is reinitialised once its load ends; otherwise the
    // record becomes resident and, if it was in list A, moves to list C.
    if (mode == ERequestMode_Replaceable && Remove(m_listB, record))
    {
        const bool replaced = record->m_replace;
        record->Reinitialise();
        if (replaced && owner != nullptr)
            owner->ResetAmbient();
    }
    else
    {
        record->m_state = EStreamEntityState_Res;
        if (Remove(m_listA, record))
            Insert(m_listC, record, kMaxPinned);
    }
    if (owner != nullptr)
        owner->AddEntity(id, mode);
    m_loading = nullptr;
    m_elapsed = 0.0f;
    m_state = ECityStreamerState_Idle;
}

bool CityStreamer::IsRequiredDataMissing() const
{
    // A record needed now that no zone can take (every zone of its group holds another one needed
    // now: two outer interiors within reach at once share the one interior zone) is not waited
    // for, or play would wait for ever; it loads once a zone's holder is needed later.
    for (const StreamEntityRecord* record : m_needed)
        if (record->m_priority == 0.0f && CanTakeZone(*record))
            return true;
    for (const StreamEntityRecord* record : m_listA)
        if (record->m_state == EStreamEntityState_Buf && record->m_priority == 0.0f)
            return true;
    if ((m_state == ECityStreamerState_PendingCityLoad || m_state == ECityStreamerState_CityLoadInProgress) &&
        m_cityLoading != nullptr && m_cityLoading->m_priority == 0.0f)
        return true;
    return m_state == ECityStreamerState_StandardLoadInProgress && m_loading != nullptr &&
           m_loading->m_priority == 0.0f;
}

bool CityStreamer::CanTakeZone(const StreamEntityRecord& record) const
{
    uint32_t first = 0;
    uint32_t last = 0;
    ZoneGroup(record.m_entityType, first, last);
    for (uint32_t i = first; i <= last; ++i)
    {
        const Zone& zone = m_zones[i];
        // A lent zone counts as one that can be taken, so a record waiting for it still counts as
        // missing. A holder at priority 3 can make way, while another holder at 0 cannot.
        if (zone.m_store != nullptr &&
            (zone.m_record == nullptr || zone.m_record == &record || zone.m_store->IsLent() ||
             zone.m_record->m_priority != 0.0f))
            return true;
    }
    return false;
}
