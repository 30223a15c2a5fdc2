#pragma once

#include "core/maths/Vector4.h"
#include "core/memory/BufferAllocator.h"
#include "core/memory/HeapBig.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/Spooling/CityLayoutIndex.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/Spooling/StreamEntityRecord.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CityLayoutReader;
class CityZoneStore;
class SpoolPackage;
class StreamViewer;
class StreamViewerTracker;

enum ECityStreamerState : int
{
    ECityStreamerState_Uninitialised = 0,
    ECityStreamerState_PendingCityLoad = 1,
    ECityStreamerState_CityLoadInProgress = 2,
    ECityStreamerState_StandardLoadInProgress = 3,
    ECityStreamerState_Idle = 4,
};

/// The zone loan's states.
enum EZoneLoanState : int
{
    EZoneLoanState_None = 0,
    EZoneLoanState_Evicting = 1,
    EZoneLoanState_Open = 2,
    EZoneLoanState_Returned = 3,
    EZoneLoanState_Closing = 4,
};

/// "Uninitialised" ... "Idle"; "Unknown state" for any other value.
const char* CityStreamerStateName(int state);
/// "PermRegion" ... "Mission"; "CityEntityType_Uninitialised" for any other value.
const char* CityEntityTypeName(int type);

/// Service 76: decides, once per world step and within the spooler's time slice, what to load next.
/// It schedules the city's own entities (the permanent region, super regions, regions on a grid of
/// 768-unit cells and interiors), loaded into eleven fixed zones through the city layout, together
/// with the spooler's request records, by urgency: the time until a stream viewer needs each. One
/// load runs at a time. It reports whether the data needed now is present, takes the memory of
/// distant assets for more urgent requests, and lends the memory of one zone to the garage menus.
class CityStreamer
{
public:
    static constexpr uint32_t kMaxPinned = 256;
    static constexpr uint32_t kMaxReplaceable = 20;
    static constexpr uint32_t kMaxNeeded = 96;
    static constexpr uint32_t kMaxViewers = 20;
    static constexpr uint32_t kMaxEvicted = 10;
    static constexpr uint32_t kZoneCount = 11;
    static constexpr uint32_t kGrid = 15;
    static constexpr uint32_t kRegionRecords = kGrid * kGrid;
    static constexpr uint32_t kSuperRegionRecords = 19;
    static constexpr uint32_t kInteriorRecords = 16;
    static constexpr float kCellSize = 768.0f;
    static constexpr float kReplaceablePriority = 0.5f;
    static constexpr float kStepSeconds = 1.0f / 120.0f;
    /// A positioned request is needed once a viewer comes this near.
    static constexpr float kRequestReach = 210.0f;
    static constexpr uint32_t kMaxLoanBlocks = 1024;

    /// One of the eleven fixed memory areas.
    struct Zone
    {
        CityZoneStore* m_store = nullptr;
        uint32_t m_size = 0;
        StreamEntityRecord* m_record = nullptr;
        bool m_unloadPending = false;
        bool m_loadFailed = false;
        bool m_active = false;
    };

    /// What the due-time walk over the candidates gives.
    struct DueTimes
    {
        int32_t m_lastLate = -1;
        float m_slack = 100.0f;
        bool m_deadlineMissed = false;
        float m_remaining = 0.0f;
    };

    CityStreamer();
    /// Ends every zone's entity, releases the layout and destroys the reader and the tracker it made.
    virtual ~CityStreamer();
    CityStreamer(const CityStreamer&) = delete;
    CityStreamer& operator=(const CityStreamer&) = delete;

    /// Runs the tracker's update with the force flag.
    virtual void UpdateViewerTracker();
    /// Where the main viewer stands (the origin without one).
    virtual Vector4 GetMainViewerPosition() const;

    /// Reads the layout, sets the city records up, makes the zones and the tracker; takes the host
    /// the records call back and the spooler's packages by kind. Without a layout only requests
    /// are scheduled.
    void Setup(const char* layoutFileName, StreamRecordHost* host, SpoolPackage* const* packages);
    /// One slice: a SpoolStatus.
    virtual ESpoolStatus Update(float budget, bool schedule);
    void AddRequest(StreamEntityRecord* record);
    void RemoveRequest(StreamEntityRecord* record);
    bool IsEvicted(int kind, uint16_t id) const;
    bool IsLoadInProgress() const;
    uint32_t CountAmbientRequests(int kind) const;
    virtual void CancelSwapRequests(int kind);
    /// A resident id of the kind whose memory a more urgent request may take, or -1.
    int32_t PickEvictionVictim(int kind, uint16_t id, float priority);
    void ForgetEvicted(int kind, int32_t id);
    void ReleaseEvicted(int kind, int32_t id);
    /// From now on Update answers the flush status; every zone's entity is ended.
    void BeginFlush();

    // Viewers.
    /// Appends the viewer (false when 20 are attached); with `main` it becomes the main viewer.
    bool AddViewer(StreamViewer* viewer, bool main);
    void RemoveViewer(StreamViewer* viewer);
    uint32_t GetViewerCount() const { return uint32_t(m_viewers.size()); }
    StreamViewer* GetViewer(uint32_t i) const { return i < m_viewers.size() ? m_viewers[i] : nullptr; }
    StreamViewer* GetMainViewer() const { return m_mainViewer; }
    /// The main viewer's place in the list (0 without one).
    int GetMainViewerIndex() const;
    /// Resets the urgency of the 5 x 5 cells around the point's cell and of their super regions.
    void ResetWindowPriorities(float x, float z);

    // The zone loan.
    /// 0 once the zone's memory is lent, 1 to try again.
    int BeginZoneLoan(void* owner);
    /// 0 when the zone went back now, 1 when it goes back once the last block is freed.
    int EndZoneLoan();
    bool IsHeapOnLoan() const;
    void* AllocateLoanAligned(uint32_t alignment, uint32_t size);
    void* AllocateLoan(uint32_t size);
    void FreeLoan(void* block);
    void FreeLoanEntry(void* block);
    EZoneLoanState GetLoanState() const { return m_loanState; }
    int GetLoanZone() const { return m_loanZone; }
    uint32_t GetLoanBlockCount() const { return uint32_t(m_loanBlocks.size()); }
    /// The loan as the memory of a chunk loader's buffer or a menu's storage.
    BufferAllocator& GetLoanAllocator() { return m_loanAllocator; }

    /// The due-time walk: with more than one candidate (priority, estimate), the last candidate
    /// that misses its deadline, the slack left while none does, and the time left of the budget.
    static DueTimes ComputeDueTimes(const std::vector<std::pair<float, float>>& candidates, float budget, bool idle);

    // What the streamer holds, for its callers' queries and for tests.
    ECityStreamerState State() const { return m_state; }
    const StreamEntityRecord* LoadingRecord() const { return m_loading; }
    const StreamEntityRecord* LoadingCityRecord() const { return m_cityLoading; }
    const char* LayoutFileName() const { return m_layoutFileName.c_str(); }
    bool HasLayout() const { return m_hasLayout; }
    const Zone& GetZone(uint32_t i) const { return m_zones[i]; }
    const StreamEntityRecord& GetRegionRecord(uint32_t row, uint32_t column) const
    {
        return m_regions[(row % kGrid) * kGrid + column % kGrid];
    }
    const StreamEntityRecord& GetPermRegionRecord() const { return m_permRegion; }
    const StreamEntityRecord& GetSuperRegionRecord(uint32_t i) const { return m_superRegions[i % kSuperRegionRecords]; }
    const StreamEntityRecord& GetExtInteriorRecord(uint32_t i) const { return m_extInteriors[i % kInteriorRecords]; }
    const StreamEntityRecord& GetIntInteriorRecord(uint32_t i) const { return m_intInteriors[i % kInteriorRecords]; }
    /// Whether the record is loaded in a zone.
    static bool IsLoaded(const StreamEntityRecord& record) { return record.m_zoneSlotState == kSlotLoaded; }
    /// The cell (row from x, column from z) of a world point, each possibly outside the grid.
    void CellOf(float x, float z, int& row, int& column) const;
    uint32_t GetNeededCount() const { return uint32_t(m_needed.size()); }
    const DueTimes& GetDueTimes() const { return m_dueTimes; }
    StreamViewerTracker* GetTracker() const { return m_tracker; }
    const CityLayoutIndex* GetLayoutIndex() const { return m_index; }
    /// Sets the city records and grid up from a layout index and the four zone sizes ("GEGR",
    /// "GESR", "GEIR", "IRCT"); the layout is kept (null: none). Setup uses it once the reader has
    /// read the layout.
    void SetupCityRecords(const CityLayoutIndex* index, const uint32_t (&sizes)[4]);

private:
    using List = std::vector<StreamEntityRecord*>;
    static constexpr uint8_t kSlotNone = 0;
    static constexpr uint8_t kSlotPending = 1;
    static constexpr uint8_t kSlotLoading = 2;
    static constexpr uint8_t kSlotLoaded = 3;
    /// The zones by group: the permanent region, the outer interiors, the super regions (and inner
    /// interiors) and the regions.
    static constexpr uint32_t kPermanentZone = 0;
    static constexpr uint32_t kInteriorZone = 1;
    static constexpr uint32_t kFirstSuperRegionZone = 2;
    static constexpr uint32_t kFirstRegionZone = 5;
    static constexpr uint32_t kLastRegionZone = 10;
    /// An inner interior is needed once a viewer comes this near its outer part.
    static constexpr float kInnerReach = 4.0f;
    static constexpr float kInnerDisabled = 1e29f;
    /// The window of cells around a viewer: its cell ±2, the cell clamped so the window stays in the grid.
    static constexpr int kWindowHalf = 2;
    static constexpr int kWindowLow = 2;
    static constexpr int kWindowHigh = 12;

    /// The loan's memory as a chunk loader or menu allocator sees it.
    class LoanAllocator : public BufferAllocator
    {
    public:
        explicit LoanAllocator(CityStreamer& streamer) : m_streamer(streamer) {}
        void* Allocate(uint32_t size, uint32_t alignment) override
        {
            return m_streamer.AllocateLoanAligned(alignment, size);
        }
        void Free(void* pointer) override { m_streamer.FreeLoan(pointer); }

    private:
        CityStreamer& m_streamer;
    };

    static bool Insert(List& list, StreamEntityRecord* record, uint32_t capacity);
    static bool Remove(List& list, const StreamEntityRecord* record);
    static bool Holds(const List& list, const StreamEntityRecord* record);
    static bool IsCityRecord(const StreamEntityRecord* record) { return record->m_entityType != ECityEntityType_None; }
    void AdvanceLoad();
    void StartLoad(StreamEntityRecord* record);
    void StartCityLoad(StreamEntityRecord* record);
    int PickZone(int type, float priority, bool inner);
    void ZoneGroup(int type, uint32_t& first, uint32_t& last) const;
    bool IsZoneFree(uint32_t zone);
    /// Ends the zone's entity; false while its load is still under way.
    bool EndZoneEntity(uint32_t zone);
    bool IsRequiredDataMissing() const;
    /// Whether a zone of the record's group is free, lent, its own, or held by a record it could
    /// displace (one needed later than now).
    bool CanTakeZone(const StreamEntityRecord& record) const;
    void StepRecord(StreamEntityRecord* record, EZoneState zone);
    uint32_t FreeLoaders(int kind, uint32_t group) const;
    float RequestPriority(const StreamEntityRecord& record, bool replaceable) const;
    void UpdateRequestPriorities();
    void UpdateCityPriorities();
    void LowerArrivalTimes(const StreamViewer& viewer);
    void ResetViewerArea(const StreamViewer& viewer);
    void AddNeeded(StreamEntityRecord* record);
    /// The viewer's speed, never below the least a viewer is taken to move at.
    static float ClampedSpeed(const StreamViewer& viewer);
    /// Calls `visit` for every region record of the viewer's window and for their super regions.
    template <typename Visit>
    void VisitWindow(float x, float z, Visit visit);
    void BuildCandidates(List& candidates);
    /// List B as it stands, to walk while the walk changes it.
    const List& CopyOfListB();
    ESpoolStatus FlushStatus();
    void ReturnLoanZone();
    void EndAllZones();

    static constexpr uint32_t kMaxCandidates = kMaxNeeded + kMaxPinned;

    List m_listA;
    List m_listB;
    /// The scheduling step's own lists, made once at full capacity.
    List m_candidates;
    std::vector<std::pair<float, float>> m_candidateTimes;
    List m_listBCopy;
    List m_listC;
    std::vector<uint16_t> m_evicted[EResourceKind_Count];
    List m_needed;
    StreamEntityRecord* m_loading = nullptr;
    StreamEntityRecord m_regions[kRegionRecords];
    uint8_t m_superRegionTable[kRegionRecords] = {};
    StreamEntityRecord m_permRegion;
    StreamEntityRecord m_superRegions[kSuperRegionRecords];
    StreamEntityRecord m_extInteriors[kInteriorRecords];
    StreamEntityRecord m_intInteriors[kInteriorRecords];
    CityLayoutIndex::Interior m_interiors[kInteriorRecords];
    uint32_t m_interiorCount = 0;
    uint32_t m_superRegionCount = 0;
    std::vector<StreamViewer*> m_viewers;
    StreamViewer* m_mainViewer = nullptr;
    CityLayoutReader* m_reader = nullptr;
    bool m_ownsReader = false;
    ECityStreamerState m_state = ECityStreamerState_Uninitialised;
    uint32_t m_zoneSizes[4] = {};   ///< "GEGR", "GESR", "GEIR", "IRCT"
    bool m_flushing = false;
    int m_pendingZone = -1;
    StreamEntityRecord* m_cityLoading = nullptr;
    Zone m_zones[kZoneCount];
    const CityLayoutIndex* m_index = nullptr;
    bool m_hasLayout = false;
    uint32_t m_superRegionZones = 0;
    float m_westEdge = 0.0f;
    float m_northEdge = 0.0f;
    StreamViewerTracker* m_tracker = nullptr;
    bool m_ownsTracker = false;
    void* m_loanOwner = nullptr;
    int m_loanZone = -1;
    HeapBig m_loanHeap;
    EZoneLoanState m_loanState = EZoneLoanState_None;
    uint32_t m_loanClosingSteps = 0;
    std::map<void*, uint32_t> m_loanBlocks;
    uint64_t m_loanBytes = 0;
    LoanAllocator m_loanAllocator{*this};
    DueTimes m_dueTimes;
    float m_elapsed = 0.0f;
    StreamRecordHost* m_host = nullptr;
    SpoolPackage* const* m_packages = nullptr;
    std::string m_layoutFileName;
};

TAMSOL_SERVICE_TYPE(EWorldService_CityStreamer, CityStreamer);
