#pragma once

#include "world/Spooling/SpoolTypes.h"

#include <cstdint>

class ChunkLoader;
class SpoolPackage;

enum EStreamEntityState : int
{
    EStreamEntityState_Uninit = 0,
    EStreamEntityState_NotNd = 1,     ///< not needed; holds no loader
    EStreamEntityState_EntZone = 2,   ///< looking for a loader
    EStreamEntityState_InZone = 3,    ///< holds a loader that still carries a displaced asset, or a shared one
    EStreamEntityState_RlsNow = 4,    ///< the displaced asset is to be unregistered
    EStreamEntityState_Unreg = 5,     ///< the displaced asset is unregistering
    EStreamEntityState_Buf = 6,       ///< holds an empty loader, ready to load
    EStreamEntityState_Load = 7,      ///< the block is being read
    EStreamEntityState_FinReg = 8,    ///< read; the streamer finishes the registration
    EStreamEntityState_Res = 9,       ///< resident
};

/// The urgency the streamer gives a record on each step.
enum EZoneState : int
{
    EZoneState_Uninit = 0,
    EZoneState_NotNd = 1,
    EZoneState_CourtZn = 2,
    EZoneState_LdNow = 3,
};

enum ECityEntityType : int
{
    ECityEntityType_PermRegion = 0,
    ECityEntityType_SuperRegion = 1,
    ECityEntityType_Region = 2,
    ECityEntityType_ExtInterior = 3,
    ECityEntityType_IntInterior = 4,
    ECityEntityType_Mission = 5,
    ECityEntityType_None = 7,
};

const char* StreamEntityStateName(int state);
const char* ZoneStateName(int zone);

/// What a record asks of the spooler and the streamer while it looks for memory.
class StreamRecordHost
{
public:
    virtual ~StreamRecordHost() = default;
    /// The pinned requests counted for the id.
    virtual uint32_t GetRequestCount(int kind, uint16_t id) const = 0;
    /// A pinned request of the kind is taking a slot from the kind's owner.
    virtual void MarkSwapDue(int kind) = 0;
    /// The streamer's eviction: an id whose memory the request may have, or -1.
    virtual int32_t EvictFor(int kind, uint16_t id, float priority) = 0;
    /// An evicted id comes back unused.
    virtual void ForgetEvicted(int kind, int32_t id) = 0;
    /// An evicted id is being unloaded for the request.
    virtual void ReleaseEvicted(int kind, int32_t id) = 0;
};

/// One thing that streams: a request made through the spooler for an asset of a resource kind, or
/// one of the city's own entities. Each step the streamer gives it a zone state and it advances by
/// one state: it obtains a loader from its package, perhaps by taking over the memory of another
/// resident asset chosen by the kind's owner, waits for that asset to unregister, is loaded, and is
/// registered.
class StreamEntityRecord
{
public:
    static constexpr float kNotNeeded = 1e30f;
    static constexpr int32_t kNone = -1;
    static constexpr uint32_t kSectorBytes = 2048;

    StreamEntityRecord() = default;

    /// Back to the state of a record just made.
    void Construct();
    void Reinitialise();
    void ResetPriority();
    void LowerPriority(float time);
    void Step(EZoneState zone, StreamRecordHost& host);
    void BeginLoad();
    void FinishRegistration();
    void ReleaseLoader(bool fromQueue, StreamRecordHost& host);
    void MarkDuplicateResident(StreamRecordHost& host);
    void Reset(bool fromQueue, StreamRecordHost& host);

    /// Setting the id puts the record in state NotNd.
    void SetId(uint16_t id);
    /// Both size fields become the byte count rounded up to whole sectors.
    void SetBlockSize(uint32_t bytes);
    /// The estimate; without a package, from the block size.
    float GetLoadTime() const;

    // Plain fields.
    float m_x = 0.0f;
    float m_z = 0.0f;
    SpoolPackage* m_package = nullptr;
    ChunkLoader* m_loader = nullptr;
    float m_priority = kNotNeeded;
    float m_loadTime = 0.0f;
    float m_leadTime = 0.0f;
    int32_t m_zoneSize = kNone;    ///< sectors
    int32_t m_blockSize = kNone;   ///< sectors
    int32_t m_entityIndex = kNone;
    int32_t m_id = kNone;
    int32_t m_displaced = kNone;
    EStreamEntityState m_state = EStreamEntityState_Uninit;
    EZoneState m_zone = EZoneState_Uninit;
    int m_kind = EResourceKind_None;
    int m_mode = ERequestMode_Pinned;
    int m_entityType = ECityEntityType_None;
    uint8_t m_group = 0xFF;
    uint8_t m_zoneClass = 0;
    uint8_t m_zoneSlotState = 0;
    bool m_replace = false;
    bool m_inArea = false;
    bool m_evicted = false;
    bool m_slotAcquired = false;
    bool m_active = false;
    bool m_hasPosition = false;

private:
    uint16_t Id() const { return uint16_t(m_id); }
    void StepEntZone(StreamRecordHost& host);
    void StepInZone(StreamRecordHost& host);
    void GiveUp(StreamRecordHost& host);
    void GiveBackDisplaced(StreamRecordHost& host);
    void DropLoader();
};
