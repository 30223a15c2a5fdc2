#include "world/Spooling/CityStreamer.h"

#include "core/app/DevReport.h"
#include "core/files/ChunkLoader.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolPackage.h"

#include <algorithm>

namespace
{
/// Records of each kind taken as candidates per step, by kind.
constexpr uint32_t kCandidateCaps[EResourceKind_Count] = {6, 2, 6, 1, 1, 2};
/// Ids of one kind remembered per step while taking candidates.
constexpr uint32_t kMaxTakenIds = 64;
constexpr float kNoSlack = 100.0f;

uint32_t PinnedListCapacity()
{
    return CityStreamer::kMaxPinned;
}
} // namespace

void CityStreamer::Setup(const char* layoutFileName, StreamRecordHost* host, SpoolPackage* const* packages)
{
    m_layoutFileName = layoutFileName != nullptr ? layoutFileName : "";
    m_host = host;
    m_packages = packages;
    m_state = ECityStreamerState_Idle;
    m_listA.reserve(kMaxPinned);
    m_listB.reserve(kMaxReplaceable);
    m_listC.reserve(kMaxPinned);
}

bool CityStreamer::Insert(List& list, StreamEntityRecord* record, uint32_t capacity)
{
    if (list.size() >= capacity || Holds(list, record))
        return false;
    // After the records of equal or lower priority.
    const auto at = std::upper_bound(list.begin(), list.end(), record->m_priority,
                                     [](float priority, const StreamEntityRecord* other) {
                                         return priority < other->m_priority;
                                     });
    list.insert(at, record);
    return true;
}

bool CityStreamer::Remove(List& list, const StreamEntityRecord* record)
{
    const auto found = std::find(list.begin(), list.end(), record);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

bool CityStreamer::Holds(const List& list, const StreamEntityRecord* record)
{
    return std::find(list.begin(), list.end(), record) != list.end();
}

void CityStreamer::AddRequest(StreamEntityRecord* record)
{
    if (record == nullptr)
        return;
    if (record->m_mode == ERequestMode_Replaceable)
    {
        record->m_priority = kReplaceablePriority;
        Insert(m_listB, record, kMaxReplaceable);
        return;
    }
    record->m_priority = 0.0f;
    Insert(record->m_state == EStreamEntityState_Res ? m_listC : m_listA, record, PinnedListCapacity());
}

void CityStreamer::RemoveRequest(StreamEntityRecord* record)
{
    // A record is in one list at most; whichever holds it lets it go.
    if (!Remove(m_listA, record) && !Remove(m_listB, record))
        Remove(m_listC, record);
}

bool CityStreamer::IsEvicted(int, uint16_t) const
{
    return false;
}

bool CityStreamer::IsLoadInProgress() const
{
    return m_state == ECityStreamerState_PendingCityLoad || m_state == ECityStreamerState_CityLoadInProgress ||
           m_state == ECityStreamerState_StandardLoadInProgress;
}

uint32_t CityStreamer::CountAmbientRequests(int kind) const
{
    return uint32_t(std::count_if(m_listB.begin(), m_listB.end(),
                                  [kind](const StreamEntityRecord* record) { return record->m_kind == kind; }));
}

void CityStreamer::CancelSwapRequests(int kind)
{
    for (size_t i = 0; i < m_listB.size();)
    {
        StreamEntityRecord* const record = m_listB[i];
        if (record->m_kind != kind || record->m_mode == ERequestMode_Pinned || !record->m_replace)
        {
            ++i;
            continue;
        }
        const EStreamEntityState state = record->m_state;
        const bool settled = state == EStreamEntityState_Unreg || state == EStreamEntityState_Buf ||
                             state == EStreamEntityState_Load || state == EStreamEntityState_FinReg;
        if (record->m_loader != nullptr && !settled && record != m_loading)
        {
            m_listB.erase(m_listB.begin() + ptrdiff_t(i));
            record->Reset(false, *m_host);
            continue;
        }
        record->m_replace = false;
        ++i;
    }
}

int32_t CityStreamer::PickEvictionVictim(int, uint16_t, float)
{
    return StreamEntityRecord::kNone;
}

void CityStreamer::ForgetEvicted(int, int32_t) {}

void CityStreamer::ReleaseEvicted(int, int32_t) {}

void CityStreamer::StepRecord(StreamEntityRecord* record, EZoneState zone)
{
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
            ++i;
            continue;
        }
        if (record->m_mode == ERequestMode_Replaceable)
            record->m_mode = ERequestMode_Pinned;
        other->MarkDuplicateResident(*m_host);
        m_listA.erase(m_listA.begin() + ptrdiff_t(i));
        Insert(m_listC, other, PinnedListCapacity());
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

void CityStreamer::AdvanceLoad()
{
    if (m_state != ECityStreamerState_StandardLoadInProgress)
        return;
    StreamEntityRecord* const record = m_loading;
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
    if (record->m_loader != nullptr && record->m_loader->HasLoadFailed())
        TAMSOL_DEV_REPORT("The %s asset 0x%04x could not be read; it is kept without its data.",
                          ResourceKindName(record->m_kind), unsigned(record->m_id));
    record->FinishRegistration();
    SpoolKindOwner* const owner = record->m_package != nullptr ? record->m_package->GetOwner() : nullptr;
    const uint16_t id = uint16_t(record->m_id);
    const int mode = record->m_mode;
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
            Insert(m_listC, record, PinnedListCapacity());
    }
    if (owner != nullptr)
        owner->AddEntity(id, mode);
    m_loading = nullptr;
    m_elapsed = 0.0f;
    m_state = ECityStreamerState_Idle;
}

bool CityStreamer::IsRequiredDataMissing() const
{
    for (const StreamEntityRecord* record : m_listA)
        if (record->m_state == EStreamEntityState_Buf && record->m_priority == 0.0f)
            return true;
    return m_state == ECityStreamerState_StandardLoadInProgress && m_loading != nullptr &&
           m_loading->m_priority == 0.0f;
}

ESpoolStatus CityStreamer::Update(float budget, bool schedule)
{
    if (m_flushing)
        return ESpoolStatus_OKToRelease;
    if (IsLoadInProgress())
        m_elapsed += kStepSeconds;
    AdvanceLoad();
    if (!schedule || m_host == nullptr)
        return ESpoolStatus_Idle;

    // Requests carry no position: pinned ones are needed now, replaceable ones soon.
    for (StreamEntityRecord* record : m_listA)
        record->m_priority = 0.0f;
    for (StreamEntityRecord* record : m_listC)
        record->m_priority = 0.0f;
    for (StreamEntityRecord* record : m_listB)
        record->m_priority = kReplaceablePriority;

    // The candidates: list A by kind, within each kind's cap.
    List candidates;
    uint32_t taken[EResourceKind_Count] = {};
    std::vector<uint16_t> takenIds[EResourceKind_Count];
    for (StreamEntityRecord* record : m_listA)
    {
        const int kind = record->m_kind;
        bool take = IsResourceKind(kind) && taken[kind] < kCandidateCaps[kind];
        const bool slotted = kind == EResourceKind_Vehicle || kind == EResourceKind_Character;
        if (slotted && record->m_loader != nullptr)
            take = IsResourceKind(kind);
        else if (take && slotted)
        {
            auto& ids = takenIds[kind];
            const uint16_t id = uint16_t(record->m_id);
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                take = false;
            else if (ids.size() < kMaxTakenIds)
                ids.push_back(id);
        }
        if (!take)
        {
            StepRecord(record, EZoneState_NotNd);
            continue;
        }
        ++taken[kind];
        Insert(candidates, record, PinnedListCapacity());
    }

    // Due times against the slice.
    int32_t lastLate = -1;
    float slack = kNoSlack;
    bool deadlineMissed = false;
    float remaining = budget;
    if (candidates.size() > 1)
    {
        float accumulated = budget;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            accumulated += candidates[i]->GetLoadTime();
            if (accumulated > candidates[i]->m_priority)
            {
                deadlineMissed = true;
                lastLate = int32_t(i);
                remaining = accumulated;
            }
            if (!deadlineMissed && m_state == ECityStreamerState_Idle)
                slack = std::min(slack, candidates[i]->m_priority - accumulated);
        }
        if (deadlineMissed)
            slack = 0.0f;
    }
    if (IsLoadInProgress())
        remaining -= m_elapsed;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        StreamEntityRecord* const record = candidates[i];
        const float t = remaining > 0.0f ? remaining : record->GetLoadTime();
        const EZoneState zone = t >= record->m_priority                       ? EZoneState_LdNow
                                : record->m_leadTime + t > record->m_priority ? EZoneState_CourtZn
                                                                              : EZoneState_NotNd;
        StepRecord(record, zone);
        if (record->m_state == EStreamEntityState_Buf && m_state == ECityStreamerState_Idle &&
            int32_t(i) <= lastLate)
            StartLoad(record);
        if (record->m_state == EStreamEntityState_Buf || record->m_state == EStreamEntityState_Load ||
            record->m_state == EStreamEntityState_FinReg)
            remaining -= record->GetLoadTime();
    }
    if (m_state == ECityStreamerState_Idle && !candidates.empty())
    {
        StreamEntityRecord* const first = candidates.front();
        if (first->m_state == EStreamEntityState_Buf)
            StartLoad(first);
        const float gap = first->m_priority - first->GetLoadTime();
        if (slack != 0.0f && gap > 0.0f && gap < slack)
            slack = gap;
    }
    for (StreamEntityRecord* record : List(m_listB))
        StepRecord(record, deadlineMissed && record->m_kind != EResourceKind_Audio ? EZoneState_NotNd
                                                                                     : EZoneState_LdNow);
    if (IsRequiredDataMissing())
        return ESpoolStatus_RequiredDataNotPresent;
    if (m_state != ECityStreamerState_Idle)
        return ESpoolStatus_Idle;
    for (StreamEntityRecord* record : m_listB)
    {
        if (record->m_kind == EResourceKind_Audio && record->m_state == EStreamEntityState_Buf)
        {
            StartLoad(record);
            return ESpoolStatus_Idle;
        }
    }
    const uint32_t freeVehicle = FreeLoaders(EResourceKind_Vehicle, 0);
    const uint32_t freeCharacter = FreeLoaders(EResourceKind_Character, 1);
    for (StreamEntityRecord* record : List(m_listB))
    {
        const bool urgent = (record->m_kind == EResourceKind_Character && freeCharacter >= 2) ||
                            (record->m_kind == EResourceKind_Vehicle && freeVehicle >= 2);
        if (record->GetLoadTime() >= slack && !urgent)
            continue;
        if (urgent && !record->m_replace)
            StepRecord(record, EZoneState_LdNow);
        if (record->m_state == EStreamEntityState_Buf)
        {
            StartLoad(record);
            return ESpoolStatus_Idle;
        }
    }
    return ESpoolStatus_Idle;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CityStreamer>, EWorldService_CityStreamer);
}};
