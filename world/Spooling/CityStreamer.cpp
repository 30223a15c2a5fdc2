/*
 * Schedules the city's streaming: each step decides which city blocks and requested resources to
 * load next, weighing how soon each is needed against how long its load takes. Setup builds the
 * records and zone stores from the layout and must come before Update can schedule. Pinned
 * requests wait in list A, or in list C when added in the Res state, and replaceable ones in list
 * B; a lower priority value is more urgent. Update merges the needed city records with list A into
 * candidates, starts what is late or first, and gives list B the time that is left.
 */
#include "world/Spooling/CityStreamer.h"

#include "core/app/application/DevReport.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/Spooling/CityLayoutReader.h"
#include "world/Spooling/StreamViewer.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Records of each kind taken as candidates per step, by kind.
constexpr uint32_t kCandidateCaps[EResourceKind_Count] = {6, 2, 6, 1, 1, 2};
/// Ids of one kind remembered per step while taking candidates.
constexpr uint32_t kMaxTakenIds = 64;
constexpr uint32_t kMaxSuperOrInner = 3;
constexpr uint32_t kMaxRegionCandidates = 5;
constexpr uint32_t kMaxOuterCandidates = 1;
/// Interiors standing farther out than this on x are moved out of the way.
constexpr float kInteriorLimit = 12000.0f;
constexpr float kMovedInteriorRadius = 40.0f;
/// Polls the destructor allows the zones' loaders to let go of their data.
constexpr int kShutdownPolls = 1000;

enum EZoneSize
{
    EZoneSize_Permanent = 0,
    EZoneSize_SuperRegion = 1,
    EZoneSize_Region = 2,
    EZoneSize_Interior = 3,
};

/// The host of a streamer set up without a spooler: no requests are counted and nothing is evicted.
class NoRequestHost final : public StreamRecordHost
{
public:
    uint32_t GetRequestCount(int, uint16_t) const override { return 0; }
    void MarkSwapDue(int) override {}
    int32_t EvictFor(int, uint16_t, float) override { return StreamEntityRecord::kNone; }
    void ForgetEvicted(int, int32_t) override {}
    void ReleaseEvicted(int, int32_t) override {}
};

NoRequestHost s_noRequestHost;
} // namespace

const char* CityStreamerStateName(int state)
{
    static const char* const s_names[] = {"Uninitialised", "PendingCityLoad", "CityLoadInProgress",
                                          "StandardLoadInProgress", "Idle"};
    return state >= 0 && state <= ECityStreamerState_Idle ? s_names[state] : "Unknown state";
}

const char* CityEntityTypeName(int type)
{
    static const char* const s_names[] = {"PermRegion", "SuperRegion", "Region", "ExtInterior", "IntInterior", "Mission"};
    return type >= 0 && type <= ECityEntityType_Mission ? s_names[type] : "CityEntityType_Uninitialised";
}

CityStreamer::CityStreamer()
{
    m_candidates.reserve(kMaxCandidates);
    m_candidateTimes.reserve(kMaxCandidates);
    m_listBCopy.reserve(kMaxReplaceable);
}

// List B is walked through this copy where StepRecord is called, so that a record joining or
// leaving the list during the walk does not upset it. The next call overwrites the copy, so the
// reference must not be kept.
const CityStreamer::List& CityStreamer::CopyOfListB()
{
    m_listBCopy.assign(m_listB.begin(), m_listB.end());
    return m_listBCopy;
}

// Viewers and zones let go first, and the loaders then get a bounded number of polls to finish.
// Stores are destroyed before the reader closes the archive they read from. The reader and the
// tracker are destroyed only when Setup created them; a service that was found already there is
// left alone.
CityStreamer::~CityStreamer()
{
    for (StreamViewer* viewer : std::vector<StreamViewer*>(m_viewers))
        viewer->Detach();
    EndAllZones();
    if (m_reader != nullptr)
    {
        for (int poll = 0; poll < kShutdownPolls && !m_reader->AllStoresIdle(); ++poll)
        {
        }
        for (Zone& zone : m_zones)
        {
            if (zone.m_store != nullptr)
                m_reader->DestroyZoneStore(zone.m_store);
            zone = Zone();
        }
        m_reader->Release();
        if (m_ownsReader)
            DestroyServiceInSlot<CityLayoutReader>(EWorldService_CityLayoutReader);
    }
    if (m_ownsTracker)
        DestroyServiceInSlot<StreamViewerTracker>(EWorldService_StreamViewerTracker);
}

// The file name and the host may be null. Without a layout the zones get no stores, yet requests
// are still scheduled. The file is loaded before the zone sizes are asked for, because they come
// from its entries, and the stores are made from those sizes. The tracker learns of the streamer
// last, when its records and lists are ready.
void CityStreamer::Setup(const char* layoutFileName, StreamRecordHost* host, SpoolPackage* const* packages)
{
    m_layoutFileName = layoutFileName != nullptr ? layoutFileName : "";
    m_host = host != nullptr ? host : &s_noRequestHost;
    m_packages = packages;
    m_state = ECityStreamerState_Idle;
    m_listA.reserve(kMaxPinned);
    m_listB.reserve(kMaxReplaceable);
    m_listC.reserve(kMaxPinned);
    m_needed.reserve(kMaxNeeded);
    for (std::vector<uint16_t>& table : m_evicted)
        table.reserve(kMaxEvicted);

    m_reader = GetService<CityLayoutReader>(EWorldService_CityLayoutReader);
    if (m_reader == nullptr)
    {
        m_reader = StoreCreatedService<CityLayoutReader>(EWorldService_CityLayoutReader);
        m_ownsReader = m_reader != nullptr;
    }
    const CityLayoutIndex* const index = m_reader != nullptr ? m_reader->Load(m_layoutFileName.c_str()) : nullptr;
    uint32_t sizes[4] = {};
    if (index != nullptr)
    {
        sizes[EZoneSize_Permanent] = m_reader->GetPermanentZoneSize();
        sizes[EZoneSize_SuperRegion] = m_reader->GetSuperRegionZoneSize();
        sizes[EZoneSize_Region] = m_reader->GetRegionZoneSize();
        sizes[EZoneSize_Interior] = m_reader->GetInteriorZoneSize();
        const struct
        {
            uint32_t m_first;
            uint32_t m_last;
            int m_kind;
            uint32_t m_size;
        } groups[] = {{kPermanentZone, kPermanentZone, CityLayoutIndex::EStoreKind_Regions0, sizes[EZoneSize_Permanent]},
                      {kInteriorZone, kInteriorZone, CityLayoutIndex::EStoreKind_Interiors, sizes[EZoneSize_Interior]},
                      {kFirstSuperRegionZone, kFirstRegionZone - 1, CityLayoutIndex::EStoreKind_Regions0,
                       sizes[EZoneSize_SuperRegion]},
                      {kFirstRegionZone, kLastRegionZone, CityLayoutIndex::EStoreKind_Regions, sizes[EZoneSize_Region]}};
        for (const auto& group : groups)
            for (uint32_t i = group.m_first; i <= group.m_last; ++i)
            {
                m_zones[i].m_size = group.m_size;
                m_zones[i].m_store = m_reader->CreateZoneStore(group.m_kind, group.m_size);
            }
    }
    SetupCityRecords(index, sizes);

    m_tracker = GetService<StreamViewerTracker>(EWorldService_StreamViewerTracker);
    if (m_tracker == nullptr)
    {
        m_tracker = StoreCreatedService<StreamViewerTracker>(EWorldService_StreamViewerTracker);
        m_ownsTracker = m_tracker != nullptr;
    }
    if (m_tracker != nullptr)
        m_tracker->SetStreamer(this);
}

void CityStreamer::SetupCityRecords(const CityLayoutIndex* index, const uint32_t (&sizes)[4])
{
    m_index = index;
    m_hasLayout = index != nullptr;
    std::copy(std::begin(sizes), std::end(sizes), std::begin(m_zoneSizes));
    auto prepare = [](StreamEntityRecord& record, int type) {
        record.Construct();
        record.m_entityType = type;
    };
    prepare(m_permRegion, ECityEntityType_PermRegion);
    m_permRegion.m_zoneClass = 1;
    for (StreamEntityRecord& record : m_superRegions)
        prepare(record, ECityEntityType_SuperRegion);
    for (StreamEntityRecord& record : m_regions)
        prepare(record, ECityEntityType_Region);
    for (StreamEntityRecord& record : m_extInteriors)
        prepare(record, ECityEntityType_ExtInterior);
    for (StreamEntityRecord& record : m_intInteriors)
    {
        prepare(record, ECityEntityType_IntInterior);
        record.m_zoneClass = 2;
    }
    std::fill(std::begin(m_superRegionTable), std::end(m_superRegionTable), uint8_t(0));
    m_superRegionCount = 0;
    m_interiorCount = 0;
    m_superRegionZones = 0;
    m_westEdge = m_northEdge = 0.0f;
    if (index == nullptr)
    {
        TAMSOL_DEV_REPORT("No city layout from \"%s\": the streamer schedules requests only.", m_layoutFileName.c_str());
        return;
    }
    m_superRegionCount = std::min(index->SuperRegionCount(), kSuperRegionRecords);
    m_superRegionZones = std::min(index->SuperRegionZoneCount(), CityLayoutIndex::kMaxSuperRegionZones);
    const uint32_t n = index->GridSize();
    for (uint32_t i = 0; i < kGrid; ++i)
        for (uint32_t j = 0; j < kGrid; ++j)
        {
            if (i >= n || j >= n)
                continue;
            // The file's cells run along x first in rows of n, while the tables here have the
            // fixed stride kGrid. With n = 10, i = 3 and j = 2, file cell 23 goes to place 3 *
            // kGrid + 2.
            m_superRegionTable[i * kGrid + j] = index->CellSuperRegion(i + j * n);
            // A count just short of a square still gives the whole grid: its last cells have no
            // region of their own to load.
            if (i + j * n >= index->RegionCount())
                continue;
            StreamEntityRecord& region = m_regions[i * kGrid + j];
            region.m_entityIndex = int32_t(i + j * n);
            region.SetBlockSize(sizes[EZoneSize_Region]);
        }
    m_westEdge = -0.5f * kCellSize * float(n);
    m_northEdge = 0.5f * kCellSize * float(n);
    // Counting starts at 1 because a cell value of 0 means no super region, so record 0 gets no
    // entity here.
    for (uint32_t i = 1; i < m_superRegionCount; ++i)
    {
        m_superRegions[i].m_entityIndex = int32_t(i);
        m_superRegions[i].SetBlockSize(sizes[EZoneSize_SuperRegion]);
    }
    m_interiorCount = std::min(index->InteriorCount(), kInteriorRecords);
    for (uint32_t i = 0; i < m_interiorCount; ++i)
    {
        CityLayoutIndex::Interior& interior = m_interiors[i];
        index->GetInterior(i, interior);
        // The range test is negated so that an x that is not a number fails it too and the
        // interior is moved. Only x decides, but z and the radius are replaced as well.
        if (!(interior.m_x > -kInteriorLimit && interior.m_x < kInteriorLimit))
        {
            interior.m_x = interior.m_z = -kInteriorLimit;
            interior.m_radius = kMovedInteriorRadius;
        }
        m_extInteriors[i].m_entityIndex = int32_t(i);
        m_extInteriors[i].SetBlockSize(sizes[EZoneSize_Interior]);
        m_intInteriors[i].m_entityIndex = int32_t(i) + CityLayoutIndex::kInnerInteriorBase;
        m_intInteriors[i].SetBlockSize(sizes[EZoneSize_SuperRegion]);
    }
    m_permRegion.m_entityIndex = 0;
    m_permRegion.SetBlockSize(sizes[EZoneSize_Permanent]);
}

// ---- Lists -------------------------------------------------------------------------------------

bool CityStreamer::Insert(List& list, StreamEntityRecord* record, uint32_t capacity)
{
    // The list must already be in priority order. Inserting 2 into 1, 2, 2, 3 puts it just before
    // the 3, so among equals the earlier arrival stays ahead. A full list refuses the record,
    // which keeps the list within its capacity.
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

// The result is the time the main viewer needs to come within kRequestReach: 300 units beyond it
// at a clamped speed of 30 give 10. Inside the reach it is 0, the most urgent. Without a position,
// a replaceable record gets kReplaceablePriority and a pinned one 0; with a position but no main
// viewer it is 0.
float CityStreamer::RequestPriority(const StreamEntityRecord& record, bool replaceable) const
{
    if (!record.m_hasPosition || m_mainViewer == nullptr)
        return record.m_hasPosition || !replaceable ? 0.0f : kReplaceablePriority;
    float x = 0.0f;
    float z = 0.0f;
    m_mainViewer->GetPosition(x, z);
    const float d = std::hypot(record.m_x - x, record.m_z - z) - kRequestReach;
    return d >= 0.0f ? d / ClampedSpeed(*m_mainViewer) : 0.0f;
}

// The priority has to be set before Insert, which sorts by it. A replaceable record goes to list B
// whatever its state; the others go to list C if already in the Res state, and otherwise to list
// A, from which BuildCandidates picks.
void CityStreamer::AddRequest(StreamEntityRecord* record)
{
    if (record == nullptr)
        return;
    if (record->m_mode == ERequestMode_Replaceable)
    {
        record->m_priority = RequestPriority(*record, true);
        Insert(m_listB, record, kMaxReplaceable);
        return;
    }
    record->m_priority = RequestPriority(*record, false);
    Insert(record->m_state == EStreamEntityState_Res ? m_listC : m_listA, record, kMaxPinned);
}

void CityStreamer::RemoveRequest(StreamEntityRecord* record)
{
    // A record is in one list at most; whichever holds it lets it go.
    if (!Remove(m_listA, record) && !Remove(m_listB, record))
        Remove(m_listC, record);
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

// Drops list B's swap requests of the kind. A record that has a loader, is in none of the four
// states tested and is not the current load is erased and reset; the others stay listed and only
// lose their replace flag. Pinned records are passed over. After an erase i is not advanced,
// because the next record has moved into its place.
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

// ---- Scheduling --------------------------------------------------------------------------------

void CityStreamer::BuildCandidates(List& candidates)
{
    // The caps are spent in the order of m_needed, so what comes first there wins whatever its
    // priority; Insert then puts the chosen ones in priority order. Two super regions and one
    // inner interior use up the shared allowance, and a second inner interior is refused even if
    // there is room.
    uint32_t superOrInner = 0;
    uint32_t inner = 0;
    uint32_t regions = 0;
    uint32_t outer = 0;
    for (StreamEntityRecord* record : m_needed)
    {
        bool take = false;
        switch (record->m_entityType)
        {
        case ECityEntityType_PermRegion: take = true; break;
        case ECityEntityType_SuperRegion:
            take = superOrInner < kMaxSuperOrInner;
            superOrInner += take ? 1 : 0;
            break;
        case ECityEntityType_Region:
            take = regions < kMaxRegionCandidates;
            regions += take ? 1 : 0;
            break;
        case ECityEntityType_ExtInterior:
            take = outer < kMaxOuterCandidates;
            outer += take ? 1 : 0;
            break;
        case ECityEntityType_IntInterior:
            take = superOrInner < kMaxSuperOrInner && inner == 0;
            superOrInner += take ? 1 : 0;
            inner += take ? 1 : 0;
            break;
        default: break;
        }
        if (take)
            Insert(candidates, record, kMaxCandidates);
    }

    uint32_t taken[EResourceKind_Count] = {};
    uint16_t takenIds[EResourceKind_Count][kMaxTakenIds];
    uint32_t takenIdCounts[EResourceKind_Count] = {};
    for (StreamEntityRecord* record : m_listA)
    {
        const int kind = record->m_kind;
        bool take = IsResourceKind(kind) && taken[kind] < kCandidateCaps[kind];
        // Vehicles and characters are also checked by id. One that already holds a loader is taken
        // even past its kind's cap, and counts towards it. One without a loader is refused when an
        // earlier one without a loader had the same id, so that two requests for one resource do
        // not use up two places.
        const bool slotted = kind == EResourceKind_Vehicle || kind == EResourceKind_Character;
        if (slotted && record->m_loader != nullptr)
            take = IsResourceKind(kind);
        else if (take && slotted)
        {
            uint16_t* const ids = takenIds[kind];
            uint32_t& count = takenIdCounts[kind];
            const uint16_t id = uint16_t(record->m_id);
            if (std::find(ids, ids + count, id) != ids + count)
                take = false;
            else if (count < kMaxTakenIds)
                ids[count++] = id;
        }
        // A record left out is stepped here, because Update steps only the candidates and list B.
        if (!take)
        {
            StepRecord(record, EZoneState_NotNd);
            continue;
        }
        ++taken[kind];
        Insert(candidates, record, kMaxCandidates);
    }
}

// Adds up the load times in order, starting from the budget, and calls a candidate late when the
// sum passes its priority. With budget 1 and pairs of priority and load time (2, 0.5), (2.5, 2)
// and (10, 1), the sums are 1.5, 3.5 and 4.5: the second is late, so m_lastLate is 1, m_remaining
// 3.5 and m_slack 0. When none is late, the slack is lowered to the smallest spare time, and only
// while idle.
CityStreamer::DueTimes CityStreamer::ComputeDueTimes(const std::vector<std::pair<float, float>>& candidates,
                                                     float budget, bool idle)
{
    DueTimes due;
    due.m_remaining = budget;
    if (candidates.size() <= 1)
        return due;
    float accumulated = budget;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const float priority = candidates[i].first;
        accumulated += candidates[i].second;
        if (accumulated > priority)
        {
            due.m_deadlineMissed = true;
            due.m_lastLate = int32_t(i);
            due.m_remaining = accumulated;
        }
        if (!due.m_deadlineMissed && idle)
            due.m_slack = std::min(due.m_slack, priority - accumulated);
    }
    if (due.m_deadlineMissed)
        due.m_slack = 0.0f;
    return due;
}

// AdvanceLoad runs first so that a load that has finished can make way before new work is chosen.
// Priorities are refreshed next, since the caps, the sort and the due times rest on them.
// Candidates are stepped before list B, which may load only if the streamer is still idle after
// them. A flush skips all of this.
ESpoolStatus CityStreamer::Update(float budget, bool schedule)
{
    if (m_loanState == EZoneLoanState_Closing)
        ++m_loanClosingSteps;
    if (m_flushing)
        return FlushStatus();
    if (IsLoadInProgress())
        m_elapsed += kStepSeconds;
    AdvanceLoad();
    if (!schedule || m_host == nullptr)
        return ESpoolStatus_Idle;   // not set up, or a bookkeeping slice

    UpdateCityPriorities();
    if (m_mainViewer != nullptr)
        UpdateRequestPriorities();
    else
        for (StreamEntityRecord* record : m_listB)
            record->m_priority = RequestPriority(*record, true);
    // BuildCandidates spends its caps from the front, so list A has to follow the new priorities;
    // the stable sort keeps equal ones in their present order.
    std::stable_sort(m_listA.begin(), m_listA.end(), [](const StreamEntityRecord* a, const StreamEntityRecord* b) {
        return a->m_priority < b->m_priority;
    });

    // The step's lists live in storage made once, at their full capacity: a slice allocates nothing.
    List& candidates = m_candidates;
    candidates.clear();
    BuildCandidates(candidates);
    m_candidateTimes.clear();
    for (const StreamEntityRecord* record : candidates)
        m_candidateTimes.emplace_back(record->m_priority, record->GetLoadTime());
    m_dueTimes = ComputeDueTimes(m_candidateTimes, budget, m_state == ECityStreamerState_Idle);
    const int32_t lastLate = m_dueTimes.m_lastLate;
    float slack = m_dueTimes.m_slack;
    float remaining = m_dueTimes.m_remaining;
    if (IsLoadInProgress())
        remaining -= m_elapsed;

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        StreamEntityRecord* const record = candidates[i];
        if (IsCityRecord(record))
        {
            // Only candidates up to the last late one start here, and the state is tested again
            // for each, so that once a start has taken the streamer out of Idle the rest wait.
            if (int32_t(i) <= lastLate && m_state == ECityStreamerState_Idle)
                StartCityLoad(record);
            remaining -= record->GetLoadTime();
            continue;
        }
        // t is the load time still ahead, or the record's own when nothing is left. With t = 4, a
        // priority of 3 gives LdNow; a priority of 6 with a lead time of 3 gives CourtZn, as 3 + 4
        // > 6; a priority of 8 with the same lead time gives NotNd.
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
    // The front candidate is started even when nothing is late, so an idle streamer works ahead.
    // Its own gap can narrow the slack: slack 5, priority 4 and load time 1 give 3. A slack of 0
    // stays 0, so a missed deadline is not forgotten.
    if (m_state == ECityStreamerState_Idle && !candidates.empty())
    {
        StreamEntityRecord* const first = candidates.front();
        if (IsCityRecord(first))
            StartCityLoad(first);
        else if (first->m_state == EStreamEntityState_Buf)
            StartLoad(first);
        const float gap = first->m_priority - first->GetLoadTime();
        if (slack != 0.0f && gap > 0.0f && gap < slack)
            slack = gap;
    }
    m_dueTimes.m_slack = slack;
    // After a missed deadline list B is held back so that the late candidates get the loading
    // time; audio is exempt.
    for (StreamEntityRecord* record : CopyOfListB())
        StepRecord(record, m_dueTimes.m_deadlineMissed && record->m_kind != EResourceKind_Audio ? EZoneState_NotNd
                                                                                                : EZoneState_LdNow);
    if (IsRequiredDataMissing())
        return ESpoolStatus_RequiredDataNotPresent;
    if (m_state != ECityStreamerState_Idle)
        return ESpoolStatus_Idle;
    // Audio goes first and is not measured against the slack. Each start returns at once, so this
    // part begins one load per step at most.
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
    for (StreamEntityRecord* record : CopyOfListB())
    {
        const bool urgent = (record->m_kind == EResourceKind_Character && freeCharacter >= 2) ||
                            (record->m_kind == EResourceKind_Vehicle && freeVehicle >= 2);
        // A record is passed over unless its load fits in the slack: with slack 2, a load time of
        // 1.5 fits and 2 does not. With two or more free loaders of its kind, a character or
        // vehicle ignores the slack, even a slack of 0.
        if (record->GetLoadTime() >= slack && !urgent)
            continue;
        // An urgent record may have been held back as NotNd above, so it is stepped again with
        // LdNow, which gives it the chance to reach the Buf state that a start needs.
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
