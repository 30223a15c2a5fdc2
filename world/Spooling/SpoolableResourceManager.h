#pragma once

#include "core/files/ChunkResource.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolIdMap.h"
#include "world/Spooling/SpoolPackage.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/Spooling/StreamEntityRecord.h"

#include <cstdint>

class CityServiceCache;
class CityStreamer;
class SpoolKindOwner;

enum ESpoolManagerState : int
{
    ESpoolManagerState_Constructed = 0,
    ESpoolManagerState_OpeningPackages = 1,
    ESpoolManagerState_Running = 2,
    ESpoolManagerState_ShutdownRequested = 3,
    ESpoolManagerState_ClosingPackages = 4,
    ESpoolManagerState_Closed = 5,
};

/// The spooler (service 77): the one entry point through which the game asks for streamed assets
/// that are not part of the city. Each kind has a spool package and an owner; requests become
/// request records that the city streamer schedules within the time slice `Update` gives it;
/// pinned requests are counted per id, releases that cannot be carried out yet are queued, and two
/// ambient sets (Vehicle, Character) are kept filled with weighted random choices. It also takes
/// the "MRRD" load-estimate table of a mission. Main thread only.
class SpoolableResourceManager : public ChunkResource, private StreamRecordHost
{
public:
    static constexpr uint32_t kMaxRecords = 256;
    static constexpr uint32_t kMaxCountedIds = 256;
    static constexpr uint32_t kMaxQueuedReleases = 64;
    static constexpr uint32_t kMaxAmbient = 20;
    static constexpr uint32_t kAmbientAttempts = 240;
    static constexpr uint32_t kRandomSeed = 123435;
    static constexpr float kStarvedBudget = 0.0084f;
    static constexpr float kLargeBudget = 0.0583f;
    /// World steps per cycle: the large slice comes on the first of them.
    static constexpr uint32_t kStepsPerCycle = 8;
    static constexpr float kSlotLeadTime = 2.0f;
    static constexpr const char* kAudioPackage = "AUDIO:SOUNDS\\SOUND.SP";

    /// One deferred release.
    struct QueuedRelease
    {
        float m_x = 0.0f;
        float m_z = 0.0f;
        int m_kind = EResourceKind_None;
        int m_mode = ERequestMode_Pinned;
        uint16_t m_id = 0;
        bool m_hasPosition = false;
    };

    /// An ambient set: ids with weights, and its filling state.
    struct AmbientSet
    {
        uint16_t m_ids[kMaxAmbient] = {};
        uint8_t m_weights[kMaxAmbient] = {};
        uint8_t m_count = 0;
        bool m_complete = false;
        bool m_blocking = true;
        uint32_t m_attempts = 0;
    };

    SpoolableResourceManager();
    /// Loaders go first (their receivers are services the cache made), then the streamer and the cache.
    ~SpoolableResourceManager() override;
    SpoolableResourceManager(const SpoolableResourceManager&) = delete;
    SpoolableResourceManager& operator=(const SpoolableResourceManager&) = delete;

    /// Makes the receivers and the streamer and opens the packages the level list names.
    virtual void Initialise();
    virtual void SetPackageFile(int kind, const char* fileName);
    virtual void SetKindOwner(int kind, SpoolKindOwner* owner);
    SpoolKindOwner* GetKindOwner(int kind) const;

    virtual void RequestEntity(int kind, uint16_t id, const SpoolPosition* position, int mode);
    void RequestEntity(int kind, uint16_t id, int mode) { RequestEntity(kind, id, nullptr, mode); }
    virtual void ReleaseEntity(int kind, uint16_t id, const SpoolPosition* position, int mode);
    void ReleaseEntity(int kind, uint16_t id, int mode = ERequestMode_Pinned)
    {
        ReleaseEntity(kind, id, nullptr, mode);
    }
    void SetEntityPriority(int kind, uint16_t id, int want);
    /// One streaming time slice: `stepFlag` true from the world step, false from loading states.
    virtual void Update(bool stepFlag);
    /// Starts the cycle of eight world steps afresh: the next slice from a world step ends a cycle
    /// (bookkeeping only), the one after it is the large, scheduling one. Play calls it as its
    /// world steps begin, so the streaming of play keeps the same steps however many slices the
    /// loading took.
    void RestartStepCycle() { m_stepCounter = kStepsPerCycle - 1; }
    virtual ESpoolStatus GetSpoolStatus() const;
    virtual void BeginShutdown();
    /// Unloads every resident asset of the kind (session end).
    virtual void FlushKind(int kind);

    bool IsInPackage(int kind, uint16_t id) const;
    bool IsPackageReady(int kind) const;
    virtual bool IsLoaded(int kind, uint16_t id) const;
    /// The kind's package has a load of the id in flight.
    virtual bool IsLoading(int kind, uint16_t id) const;
    bool HasActiveRequest(int kind, uint16_t id) const;
    bool GetRequestPosition(int kind, uint16_t id, float& x, float& z) const;
    uint32_t GetRequestCount(int kind, uint16_t id) const override;
    void SetAmbientSet(int kind, const uint16_t* ids, const uint8_t* weights, uint32_t count);
    const uint16_t* GetAmbientIds(bool character, uint32_t& count) const;
    const uint8_t* GetAmbientFlags(bool character) const;
    /// The kind's ambient ids and weights; the count.
    virtual int32_t GetAmbientIds(int kind, const uint16_t*& ids, const uint8_t*& flags) const;
    bool RequestAmbientSwap(int kind);
    float EstimateLoadCost(uint32_t entryIndex) const;
    float EstimateLoadTime(uint32_t entryIndex) const;

    ESpoolManagerState State() const { return m_state; }
    const SpoolPackage& Package(int kind) const { return m_packages[kind]; }
    SpoolPackage& Package(int kind) { return m_packages[kind]; }
    uint32_t QueuedReleaseCount() const { return m_releaseQueueCount; }
    uint32_t ActiveRecordCount() const;
    const AmbientSet& Ambient(bool character) const { return character ? m_characterSet : m_vehicleSet; }
    bool IsSwapDue(int kind) const;
    bool IsSwapRequested(int kind) const;
    CityStreamer* Streamer() const { return m_streamer; }

    // The "MRRD" chunk.
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    /// The table goes with the entry that carries it.
    void DetachChunk() override { m_estimates = DataBounds{}; }

private:
    struct CountEntry
    {
        uint16_t m_count;
    };
    using CountTable = SpoolIdMap<uint16_t, kMaxCountedIds>;

    void RequestEntityInternal(int kind, uint16_t id, const SpoolPosition* position, int mode, bool replace);
    void ReleaseEntityInternal(int kind, uint16_t id, const SpoolPosition* position, int mode, bool fromQueue);
    void CancelMatchingRecord(int kind, uint16_t id, int mode, const SpoolPosition* position);
    void ProcessReleaseQueue();
    bool RequestAmbient(AmbientSet& set, int kind, uint32_t group, bool first);
    void FillAmbientSet(AmbientSet& set, int kind, uint32_t group, bool seventhStep);
    bool IsEvicted(int kind, uint16_t id) const;
    bool IsHosting(int kind, uint16_t id) const;
    bool IsDisplacing(int kind, uint16_t id) const;
    bool HasReplaceableRecord(int kind) const;
    bool HasReplaceRecord(int kind) const;
    const StreamEntityRecord* FindActive(int kind, uint16_t id) const;
    void Report(int line, const char* function, const char* format, ...) const __attribute__((format(printf, 4, 5)));

    // StreamRecordHost.
    void MarkSwapDue(int kind) override;
    int32_t EvictFor(int kind, uint16_t id, float priority) override;
    void ForgetEvicted(int kind, int32_t id) override;
    void ReleaseEvicted(int kind, int32_t id) override;

    bool m_characterSwapRequested = false;
    bool m_vehicleSwapRequested = false;
    bool m_characterSwapDue = false;
    bool m_vehicleSwapDue = false;
    AmbientSet m_characterSet;
    AmbientSet m_vehicleSet;
    CountTable m_counts[EResourceKind_Count];
    QueuedRelease m_releaseQueue[kMaxQueuedReleases];
    uint32_t m_releaseQueueCount = 0;
    SpoolPackage m_packages[EResourceKind_Count];
    SpoolPackage* m_packagePointers[EResourceKind_Count] = {};
    ESpoolManagerState m_state = ESpoolManagerState_Constructed;
    RandomGenerator m_random{kRandomSeed};
    CityStreamer* m_streamer = nullptr;
    CityServiceCache* m_cache = nullptr;
    bool m_ownsCache = false;
    bool m_ownsStreamer = false;
    StreamEntityRecord m_records[kMaxRecords];
    ESpoolStatus m_lastStatus = ESpoolStatus_RequiredDataNotPresent;
    uint32_t m_stepCounter = 0;
    DataBounds m_estimates; ///< the attached "MRRD" table
};

TAMSOL_SERVICE_TYPE(EService_SpoolableResourceManager, SpoolableResourceManager);
