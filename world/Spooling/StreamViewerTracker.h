#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <vector>

class CityStreamer;
class StreamViewer;

/// A place that wants to know when it comes within a viewer's reach.
class TrackedArea
{
public:
    virtual ~TrackedArea() = default;
    virtual void GetPosition(float& x, float& z) const = 0;
    virtual float GetMargin() const = 0;
};

/// Told when a tracked area comes within a viewer's reach and when it leaves it.
class AreaListener
{
public:
    virtual ~AreaListener() = default;
    virtual void OnAreaLeft(TrackedArea* area) = 0;
    virtual void OnAreaEntered(TrackedArea* area) = 0;
};

/// Told when the set of viewers changes or a viewer moves noticeably.
class ViewerSetListener
{
public:
    virtual ~ViewerSetListener() = default;
    virtual void OnViewersChanged() = 0;
};

/// Service 94: watches the city streamer's viewers from step to step, estimating the motion of
/// each of the first eight, and tells areas of interest when they come within a viewer's reach and
/// when they leave it (with a larger leave radius than enter radius, so that an area on the edge
/// does not flicker).
class StreamViewerTracker
{
public:
    static constexpr uint32_t kTrackedViewers = 8;
    static constexpr uint32_t kMaxListeners = 8;
    static constexpr uint32_t kMaxAreas = 256;
    static constexpr int kStepsPerLook = 6;
    static constexpr int kLooksPerRefresh = 30;
    /// Notices of an area.
    enum ENotice
    {
        ENotice_Entered = 0,
        ENotice_Left = 1,
        ENotice_None = 2,
    };

    virtual ~StreamViewerTracker() = default;

    /// Step counter 6, no viewers seen, refresh counter 30, every motion value 0.
    virtual void Reset();
    /// One step; with `force` the viewers are looked at now.
    virtual void Update(bool force);
    /// Whether (x, z) lies strictly within radius − margin of some viewer (radius −1: each viewer's
    /// own radius).
    bool IsNearAnyViewer(float x, float z, float margin, float radius) const;
    void AddListener(ViewerSetListener* listener);
    void RemoveListener(ViewerSetListener* listener);
    void AddAreaOfInterest(TrackedArea* area, AreaListener* listener, float leaveRadius, float enterRadius,
                           bool inside);
    void RemoveAreaOfInterest(TrackedArea* area, AreaListener* listener);
    void GetMainViewerMotion(float& x, float& z) const;
    float GetMainViewerSpeed() const;
    void GetMainViewerLead(float& x, float& z) const;

    /// The streamer whose viewers are watched (the one at service 76 when none is given).
    void SetStreamer(CityStreamer* streamer) { m_streamer = streamer; }
    uint32_t AreaCount() const { return uint32_t(m_areas.size()); }
    /// Whether the area registered under the pair is inside a viewer's reach.
    bool IsAreaInside(const TrackedArea* area) const;
    /// Viewer i's speed (0 past the tracked viewers).
    float GetViewerSpeed(uint32_t i) const { return i < kTrackedViewers ? m_motion[i].m_speed : 0.0f; }
    void GetViewerDirection(uint32_t i, float& x, float& z) const;

private:
    struct Reference
    {
        float m_x = 0.0f;
        float m_z = 0.0f;
        float m_radius = 0.0f;
    };
    struct Motion
    {
        float m_lastX = 0.0f;
        float m_lastZ = 0.0f;
        float m_velocityX = 0.0f;
        float m_velocityZ = 0.0f;
        float m_speed = 0.0f;
        float m_inverseSpeed = 0.0f;
        float m_directionX = 0.0f;
        float m_directionZ = 0.0f;
    };
    struct AreaOfInterest
    {
        TrackedArea* m_area = nullptr;
        AreaListener* m_listener = nullptr;
        float m_leaveRadius = 0.0f;
        float m_enterRadius = 0.0f;
        bool m_inside = false;
        int m_notice = ENotice_None;
    };

    CityStreamer* Streamer() const;
    uint32_t ViewerCount() const;
    const StreamViewer* Viewer(uint32_t i) const;
    /// The main viewer's index while it has motion values, else -1.
    int MainIndex() const;
    void Reevaluate(bool zeroMotion);
    void EvaluateAreas();

    int m_stepCounter = kStepsPerLook;
    uint32_t m_viewersSeen = 0;
    Reference m_references[kTrackedViewers];
    std::vector<ViewerSetListener*> m_listeners;
    int m_refreshCounter = kLooksPerRefresh;
    std::vector<AreaOfInterest> m_areas;
    Motion m_motion[kTrackedViewers];
    CityStreamer* m_streamer = nullptr;
};

TAMSOL_SERVICE_TYPE(EWorldService_StreamViewerTracker, StreamViewerTracker);

/// The tracker (service 94), or null.
StreamViewerTracker* GetStreamViewerTracker();
