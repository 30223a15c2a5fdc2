#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/Spooling/StreamEntityRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class SpoolPackage;

enum ECityStreamerState : int
{
    ECityStreamerState_Uninitialised = 0,
    ECityStreamerState_PendingCityLoad = 1,
    ECityStreamerState_CityLoadInProgress = 2,
    ECityStreamerState_StandardLoadInProgress = 3,
    ECityStreamerState_Idle = 4,
};

/// Service 76: decides, within the spooler's time slice, what to load next. This form schedules
/// the spooler's request records only (the city's own regions and interiors, the viewers and the
/// eviction come with the city layout): pinned requests wait in list A until loaded and then sit in
/// list C, replaceable ones in list B; requests carry no position, so pinned ones are needed now
/// (priority 0) and replaceable ones in half a second. One load runs at a time and ends in the
/// kind owner's AddEntity.
class CityStreamer
{
public:
    static constexpr uint32_t kMaxPinned = 256;
    static constexpr uint32_t kMaxReplaceable = 20;
    static constexpr float kReplaceablePriority = 0.5f;
    static constexpr float kStepSeconds = 1.0f / 120.0f;

    virtual ~CityStreamer() = default;
    /// The viewer tracker comes with the stream viewers.
    virtual void UpdateViewerTracker() {}
    /// Where the main stream viewer stands (the origin until the viewers come).
    virtual Vector4 GetMainViewerPosition() const { return Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }

    /// Takes the layout file name (kept for the city layout), the host the records call back, and
    /// the spooler's packages by kind.
    void Setup(const char* layoutFileName, StreamRecordHost* host, SpoolPackage* const* packages);
    /// One slice: a SpoolStatus.
    virtual ESpoolStatus Update(float budget, bool schedule);
    void AddRequest(StreamEntityRecord* record);
    void RemoveRequest(StreamEntityRecord* record);
    bool IsEvicted(int kind, uint16_t id) const;
    bool IsLoadInProgress() const;
    uint32_t CountAmbientRequests(int kind) const;
    virtual void CancelSwapRequests(int kind);
    /// No eviction yet: -1.
    int32_t PickEvictionVictim(int kind, uint16_t id, float priority);
    void ForgetEvicted(int kind, int32_t id);
    void ReleaseEvicted(int kind, int32_t id);
    void BeginFlush() { m_flushing = true; }

    ECityStreamerState State() const { return m_state; }
    const StreamEntityRecord* LoadingRecord() const { return m_loading; }
    const char* LayoutFileName() const { return m_layoutFileName.c_str(); }

private:
    using List = std::vector<StreamEntityRecord*>;
    static bool Insert(List& list, StreamEntityRecord* record, uint32_t capacity);
    static bool Remove(List& list, const StreamEntityRecord* record);
    static bool Holds(const List& list, const StreamEntityRecord* record);
    void AdvanceLoad();
    void StartLoad(StreamEntityRecord* record);
    bool IsRequiredDataMissing() const;
    void StepRecord(StreamEntityRecord* record, EZoneState zone);
    uint32_t FreeLoaders(int kind, uint32_t group) const;

    ECityStreamerState m_state = ECityStreamerState_Idle;
    List m_listA;
    List m_listB;
    List m_listC;
    StreamEntityRecord* m_loading = nullptr;
    float m_elapsed = 0.0f;
    bool m_flushing = false;
    StreamRecordHost* m_host = nullptr;
    SpoolPackage* const* m_packages = nullptr;
    std::string m_layoutFileName;
};

TAMSOL_SERVICE_TYPE(EWorldService_CityStreamer, CityStreamer);
