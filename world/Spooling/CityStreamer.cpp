#include "world/Spooling/CityStreamer.h"

#include "core/app/DevReport.h"
#include "core/files/ChunkLoader.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/Spooling/CityLayoutReader.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolPackage.h"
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
/// An inner interior is needed once a viewer comes this near its outer part.
constexpr float kInnerReach = 4.0f;
constexpr float kInnerDisabled = 1e29f;
/// The window of cells around a viewer: its cell ±2, the cell clamped so the window stays in the grid.
constexpr int kWindowHalf = 2;
constexpr int kWindowLow = 2;
constexpr int kWindowHigh = 12;
/// Polls the destructor allows the zones' loaders to let go of their data.
constexpr int kShutdownPolls = 1000;

enum EZoneSize
{
    EZoneSize_Permanent = 0,
    EZoneSize_SuperRegion = 1,
    EZoneSize_Region = 2,
    EZoneSize_Interior = 3,
};

constexpr uint32_t kPermanentZone = 0;
constexpr uint32_t kInteriorZone = 1;
constexpr uint32_t kFirstSuperRegionZone = 2;
constexpr uint32_t kFirstRegionZone = 5;
constexpr uint32_t kLastRegionZone = 10;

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

float ClampedSpeed(const StreamViewer& viewer)
{
    return std::max(viewer.GetSpeed(), StreamViewer::kMinSpeed);
}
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

const CityStreamer::List& CityStreamer::CopyOfListB()
{
    m_listBCopy.assign(m_listB.begin(), m_listB.end());
    return m_listBCopy;
}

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

// ---- Eviction ----------------------------------------------------------------------------------

bool CityStreamer::IsEvicted(int kind, uint16_t id) const
{
    return IsResourceKind(kind) && std::binary_search(m_evicted[kind].begin(), m_evicted[kind].end(), id);
}

int32_t CityStreamer::PickEvictionVictim(int kind, uint16_t id, float priority)
{
    if (!IsResourceKind(kind) || m_evicted[kind].size() >= kMaxEvicted)
        return StreamEntityRecord::kNone;
    const SpoolPackage* const package = m_packages != nullptr ? m_packages[kind] : nullptr;
    const StreamEntityRecord* best = nullptr;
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
    table.insert(std::upper_bound(table.begin(), table.end(), uint16_t(best->m_id)), uint16_t(best->m_id));
    return best->m_id;
}

void CityStreamer::ForgetEvicted(int kind, int32_t id)
{
    if (!IsResourceKind(kind))
        return;
    std::vector<uint16_t>& table = m_evicted[kind];
    const auto found = std::lower_bound(table.begin(), table.end(), uint16_t(id));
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
        record->m_state = EStreamEntityState_NotNd;
        Insert(m_listA, record, kMaxPinned);
    }
}

// ---- Viewers -----------------------------------------------------------------------------------

bool CityStreamer::AddViewer(StreamViewer* viewer, bool main)
{
    if (viewer == nullptr || m_viewers.size() >= kMaxViewers ||
        std::find(m_viewers.begin(), m_viewers.end(), viewer) != m_viewers.end())
        return false;
    m_viewers.push_back(viewer);
    if (main)
        m_mainViewer = viewer;
    return true;
}

void CityStreamer::RemoveViewer(StreamViewer* viewer)
{
    const auto found = std::find(m_viewers.begin(), m_viewers.end(), viewer);
    if (found == m_viewers.end())
        return;
    ResetViewerArea(*viewer);
    m_viewers.erase(found);
    if (m_mainViewer == viewer)
        m_mainViewer = m_viewers.empty() ? nullptr : m_viewers.front();
}

int CityStreamer::GetMainViewerIndex() const
{
    const auto found = std::find(m_viewers.begin(), m_viewers.end(), m_mainViewer);
    return found != m_viewers.end() ? int(found - m_viewers.begin()) : 0;
}

void CityStreamer::UpdateViewerTracker()
{
    if (m_tracker != nullptr)
        m_tracker->Update(true);
}

Vector4 CityStreamer::GetMainViewerPosition() const
{
    float x = 0.0f;
    float z = 0.0f;
    if (m_mainViewer != nullptr)
        m_mainViewer->GetPosition(x, z);
    return Vector4{x, 0.0f, z, 1.0f};
}

void CityStreamer::CellOf(float x, float z, int& row, int& column) const
{
    row = int(std::floor((x - m_westEdge) / kCellSize));
    column = int(std::floor((z - m_northEdge) / -kCellSize));
}

template <typename Visit>
void CityStreamer::VisitWindow(float x, float z, Visit visit)
{
    int row = 0;
    int column = 0;
    CellOf(x, z, row, column);
    row = std::clamp(row, kWindowLow, kWindowHigh);
    column = std::clamp(column, kWindowLow, kWindowHigh);
    for (int r = row - kWindowHalf; r <= row + kWindowHalf; ++r)
        for (int c = column - kWindowHalf; c <= column + kWindowHalf; ++c)
        {
            const uint32_t cell = uint32_t(r) * kGrid + uint32_t(c);
            const uint8_t superRegion = m_superRegionTable[cell];
            visit(r, c, m_regions[cell],
                  superRegion != 0 && superRegion < kSuperRegionRecords ? &m_superRegions[superRegion] : nullptr);
        }
}

void CityStreamer::ResetWindowPriorities(float x, float z)
{
    VisitWindow(x, z, [](int, int, StreamEntityRecord& region, StreamEntityRecord* superRegion) {
        region.ResetPriority();
        if (superRegion != nullptr)
            superRegion->ResetPriority();
    });
}

void CityStreamer::ResetViewerArea(const StreamViewer& viewer)
{
    float x = 0.0f;
    float z = 0.0f;
    viewer.GetPosition(x, z);
    ResetWindowPriorities(x, z);
    for (uint32_t i = 0; i < kInteriorRecords; ++i)
    {
        m_extInteriors[i].ResetPriority();
        m_intInteriors[i].ResetPriority();
    }
}

void CityStreamer::LowerArrivalTimes(const StreamViewer& viewer)
{
    float x = 0.0f;
    float z = 0.0f;
    viewer.GetPosition(x, z);
    const float speed = ClampedSpeed(viewer);
    const float radius = viewer.GetRadius();
    auto lower = [](StreamEntityRecord& record, float time) {
        record.LowerPriority(time);
        record.m_inArea = true;
    };
    for (uint32_t i = 0; i < m_interiorCount; ++i)
    {
        const CityLayoutIndex::Interior& interior = m_interiors[i];
        const float d = std::max(0.0f, std::hypot(x - interior.m_x, z - interior.m_z) - interior.m_radius);
        lower(m_extInteriors[i], std::max(0.0f, d - radius) / speed);
        lower(m_intInteriors[i], interior.m_innerValue > 0.0f ? std::max(0.0f, d - kInnerReach) / speed : kInnerDisabled);
    }
    // Where the viewer stands, in cells.
    const float cellX = (x - m_westEdge) / kCellSize;
    const float cellZ = (z - m_northEdge) / -kCellSize;
    VisitWindow(x, z, [&](int r, int c, StreamEntityRecord& region, StreamEntityRecord* superRegion) {
        const float dx = std::max({float(r) - cellX, 0.0f, cellX - float(r + 1)});
        const float dz = std::max({float(c) - cellZ, 0.0f, cellZ - float(c + 1)});
        const float t = std::max(0.0f, std::sqrt(dx * dx + dz * dz) * kCellSize - radius) / speed;
        if (region.m_entityIndex != StreamEntityRecord::kNone)
            lower(region, t);
        if (superRegion != nullptr)
            lower(*superRegion, t);
    });
}

void CityStreamer::AddNeeded(StreamEntityRecord* record)
{
    // Records without a block in the layout are never needed; the list keeps 96 and the rest wait.
    if (record->m_entityIndex == StreamEntityRecord::kNone || IsLoaded(*record) || m_needed.size() >= kMaxNeeded ||
        Holds(m_needed, record))
        return;
    m_needed.push_back(record);
}

void CityStreamer::UpdateCityPriorities()
{
    m_needed.clear();
    for (StreamViewer* viewer : m_viewers)
        viewer->Update();
    if (!m_hasLayout)
        return;
    for (StreamViewer* viewer : m_viewers)
        ResetViewerArea(*viewer);
    for (StreamViewer* viewer : m_viewers)
        LowerArrivalTimes(*viewer);
    m_permRegion.ResetPriority();
    m_permRegion.LowerPriority(0.0f);
    AddNeeded(&m_permRegion);
    for (StreamViewer* viewer : m_viewers)
    {
        for (uint32_t i = 0; i < m_interiorCount; ++i)
        {
            AddNeeded(&m_extInteriors[i]);
            AddNeeded(&m_intInteriors[i]);
        }
        float x = 0.0f;
        float z = 0.0f;
        viewer->GetPosition(x, z);
        VisitWindow(x, z, [&](int, int, StreamEntityRecord& region, StreamEntityRecord* superRegion) {
            AddNeeded(&region);
            if (superRegion != nullptr)
                AddNeeded(superRegion);
        });
    }
    std::stable_sort(m_needed.begin(), m_needed.end(), [](const StreamEntityRecord* a, const StreamEntityRecord* b) {
        return a->m_priority < b->m_priority;
    });
    for (Zone& zone : m_zones)
    {
        const bool active = zone.m_record != nullptr && zone.m_record->m_priority == 0.0f && IsLoaded(*zone.m_record);
        if (active == zone.m_active || zone.m_store == nullptr)
            continue;
        zone.m_active = active;
        if (active)
            zone.m_store->Activate();
        else
            zone.m_store->Deactivate();
    }
}

void CityStreamer::UpdateRequestPriorities()
{
    for (StreamEntityRecord* record : m_listA)
        record->m_priority = RequestPriority(*record, false);
    for (StreamEntityRecord* record : m_listC)
        record->m_priority = RequestPriority(*record, false);
    for (StreamEntityRecord* record : m_listB)
        record->m_priority = RequestPriority(*record, true);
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
    if (!(priority < zone.m_record->m_priority))
        return -1;
    EndZoneEntity(uint32_t(chosen));
    return chosen;
}

// ---- Loads -------------------------------------------------------------------------------------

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
    if (zone < 0)
        return;
    m_pendingZone = zone;
    m_cityLoading = record;
    m_elapsed = 0.0f;
    record->m_zoneSlotState = kSlotPending;
    m_state = ECityStreamerState_PendingCityLoad;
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
        zone.m_loadFailed = !zone.m_store->LoadEntity(m_cityLoading->m_entityIndex);
        m_cityLoading->m_zoneSlotState = kSlotLoading;
        m_state = ECityStreamerState_CityLoadInProgress;
        return;
    }
    if (m_state == ECityStreamerState_CityLoadInProgress)
    {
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
        if (zone.m_store != nullptr &&
            (zone.m_record == nullptr || zone.m_record == &record || zone.m_store->IsLent() ||
             zone.m_record->m_priority != 0.0f))
            return true;
    }
    return false;
}

// ---- Scheduling --------------------------------------------------------------------------------

void CityStreamer::BuildCandidates(List& candidates)
{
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
        if (!take)
        {
            StepRecord(record, EZoneState_NotNd);
            continue;
        }
        ++taken[kind];
        Insert(candidates, record, kMaxCandidates);
    }
}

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
            if (int32_t(i) <= lastLate && m_state == ECityStreamerState_Idle)
                StartCityLoad(record);
            remaining -= record->GetLoadTime();
            continue;
        }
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
        if (IsCityRecord(first))
            StartCityLoad(first);
        else if (first->m_state == EStreamEntityState_Buf)
            StartLoad(first);
        const float gap = first->m_priority - first->GetLoadTime();
        if (slack != 0.0f && gap > 0.0f && gap < slack)
            slack = gap;
    }
    m_dueTimes.m_slack = slack;
    for (StreamEntityRecord* record : CopyOfListB())
        StepRecord(record, m_dueTimes.m_deadlineMissed && record->m_kind != EResourceKind_Audio ? EZoneState_NotNd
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
    for (StreamEntityRecord* record : CopyOfListB())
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

// ---- Flush and loan ----------------------------------------------------------------------------

void CityStreamer::BeginFlush()
{
    m_flushing = true;
    // A city load in flight is given up: its zone's entity ends with the others.
    if (m_cityLoading != nullptr && m_state != ECityStreamerState_CityLoadInProgress)
    {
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
        if (i >= kFirstSuperRegionZone && i < kFirstSuperRegionZone + 3 && i >= kFirstSuperRegionZone + m_superRegionZones)
            continue;
        // A lent zone is never free while it is lent.
        if (!IsZoneFree(i))
            allFree = false;
    }
    const bool loanSettled = m_loanState == EZoneLoanState_None || m_loanState == EZoneLoanState_Returned;
    return allFree && loanSettled ? ESpoolStatus_OKToRelease : ESpoolStatus_ShuttingDown;
}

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
    if (found == m_loanBlocks.end())
        return;
    m_loanBytes -= found->second;
    m_loanBlocks.erase(found);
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
    m_loanHeap = HeapBig();
    if (m_loanZone >= 0 && m_zones[m_loanZone].m_store != nullptr)
        m_zones[m_loanZone].m_store->Unlend();
    m_loanOwner = nullptr;
    m_loanZone = -1;
    m_loanState = EZoneLoanState_Returned;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CityStreamer>, EWorldService_CityStreamer);
}};
