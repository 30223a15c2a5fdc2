/*
 * Looks at the streamer's viewers every sixth step, or at once when forced, and compares them with
 * the references stored at the last reevaluation. A changed count, a noticeable move or a changed
 * radius leads to Reevaluate, which tells the listeners, stores new references and evaluates the
 * areas. EvaluateAreas also runs on a countdown, so areas that move by themselves are noticed
 * while the viewers stand still. Motion is estimated at each look and kept by viewer index, so it
 * starts again when the count changes.
 */
#include "world/Spooling/StreamViewerTracker.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"

#include <algorithm>
#include <cmath>

namespace
{
/// World steps per second: a change of position over n steps is a velocity once scaled by this / n.
constexpr float kStepsPerSecond = 120.0f;
constexpr float kLeastSpeed = 0.00001f;
constexpr float kNoticeableMoveSquared = 64.0f;
constexpr float kNoticeableRadiusChange = 8.0f;
} // namespace

StreamViewerTracker* GetStreamViewerTracker()
{
    return GetService<StreamViewerTracker>(EWorldService_StreamViewerTracker);
}

// The full step counter makes the next Update look at once, and with no viewers seen that look
// counts any viewer as a change. Listeners, areas and the streamer are kept.
void StreamViewerTracker::Reset()
{
    m_stepCounter = kStepsPerLook;
    m_viewersSeen = 0;
    m_refreshCounter = kLooksPerRefresh;
    for (Reference& reference : m_references)
        reference = Reference();
    for (Motion& motion : m_motion)
        motion = Motion();
}

CityStreamer* StreamViewerTracker::Streamer() const
{
    return m_streamer != nullptr ? m_streamer : GetService<CityStreamer>(EWorldService_CityStreamer);
}

uint32_t StreamViewerTracker::ViewerCount() const
{
    const CityStreamer* const streamer = Streamer();
    return streamer != nullptr ? streamer->GetViewerCount() : 0;
}

const StreamViewer* StreamViewerTracker::Viewer(uint32_t i) const
{
    const CityStreamer* const streamer = Streamer();
    return streamer != nullptr ? streamer->GetViewer(i) : nullptr;
}

int StreamViewerTracker::MainIndex() const
{
    const CityStreamer* const streamer = Streamer();
    const int index = streamer != nullptr ? streamer->GetMainViewerIndex() : 0;
    // Viewers past the tracked ones have no motion values.
    return index >= 0 && uint32_t(index) < kTrackedViewers ? index : -1;
}

void StreamViewerTracker::Update(bool force)
{
    ++m_stepCounter;
    bool reevaluated = false;
    if (m_stepCounter >= kStepsPerLook || force)
    {
        const uint32_t count = ViewerCount();
        bool moved = false;
        const bool changed = count != m_viewersSeen;
        // A forced look comes sooner than the regular one: the change is over the steps since the last.
        const float velocityScale = kStepsPerSecond / float(std::max(m_stepCounter, 1));
        // After a change of count an index may stand for another viewer, so differences from the
        // last positions would mean nothing; Reevaluate restarts the motion instead.
        if (!changed)
        {
            for (uint32_t i = 0; i < count && i < kTrackedViewers; ++i)
            {
                const StreamViewer* const viewer = Viewer(i);
                float x = 0.0f;
                float z = 0.0f;
                viewer->GetPosition(x, z);
                Motion& motion = m_motion[i];
                // A regular look scales by 120 / 6 = 20, so 3 units since the last look are a
                // velocity of 60 per second.
                motion.m_velocityX = (x - motion.m_lastX) * velocityScale;
                motion.m_velocityZ = (z - motion.m_lastZ) * velocityScale;
                const float speedSquared =
                    motion.m_velocityX * motion.m_velocityX + motion.m_velocityZ * motion.m_velocityZ;
                motion.m_speed = speedSquared >= kLeastSpeed ? std::sqrt(speedSquared) : 0.0f;
                if (motion.m_speed >= kLeastSpeed)
                {
                    motion.m_inverseSpeed = 1.0f / motion.m_speed;
                    motion.m_directionX = motion.m_velocityX * motion.m_inverseSpeed;
                    motion.m_directionZ = motion.m_velocityZ * motion.m_inverseSpeed;
                }
                else
                {
                    // The direction is left as it was: a viewer that stops keeps the direction of
                    // its last motion.
                    motion.m_inverseSpeed = 0.0f;
                }
                // The reference moves only in Reevaluate, so slow moves add up: at 3 units a look
                // the distance is 3, 6, then 9, and the third look notices it.
                const Reference& reference = m_references[i];
                const float dx = x - reference.m_x;
                const float dz = z - reference.m_z;
                if (dx * dx + dz * dz > kNoticeableMoveSquared ||
                    std::fabs(viewer->GetRadius() - reference.m_radius) > kNoticeableRadiusChange)
                    moved = true;
                motion.m_lastX = x;
                motion.m_lastZ = z;
            }
        }
        if (moved || changed)
        {
            Reevaluate(changed);
            reevaluated = true;
        }
        m_stepCounter = 0;
    }
    if (reevaluated)
    {
        m_refreshCounter = kLooksPerRefresh;
    }
    else if (--m_refreshCounter <= 0)
    {
        // The countdown falls on every call without a reevaluation, not on every look, so this
        // runs on the 30th such call in a row.
        EvaluateAreas();
        m_refreshCounter = kLooksPerRefresh;
    }
}

void StreamViewerTracker::Reevaluate(bool zeroMotion)
{
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->OnViewersChanged();
    // Counted after the listeners have run, so that viewers they add or remove are included.
    const uint32_t count = ViewerCount();
    m_viewersSeen = count;
    for (uint32_t i = 0; i < count && i < kTrackedViewers; ++i)
    {
        const StreamViewer* const viewer = Viewer(i);
        Reference& reference = m_references[i];
        viewer->GetPosition(reference.m_x, reference.m_z);
        reference.m_radius = viewer->GetRadius();
        if (zeroMotion)
        {
            // The motion starts again from where the viewer stands now.
            m_motion[i] = Motion();
            m_motion[i].m_lastX = reference.m_x;
            m_motion[i].m_lastZ = reference.m_z;
        }
    }
    EvaluateAreas();
}

// Goes through all the streamer's viewers, beyond the tracked eight too. With radius -1 and margin
// 10 a viewer of radius 210 reaches 200.
bool StreamViewerTracker::IsNearAnyViewer(float x, float z, float margin, float radius) const
{
    const uint32_t count = ViewerCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const StreamViewer* const viewer = Viewer(i);
        if (viewer == nullptr)
            continue;
        const float reach = (radius < 0.0f ? viewer->GetRadius() : radius) - margin;
        // A negative reach would turn positive when squared: radius 5 less margin 20 gives -15,
        // which would accept points within 15.
        if (reach <= 0.0f)
            continue;
        float vx = 0.0f;
        float vz = 0.0f;
        viewer->GetPosition(vx, vz);
        const float dx = x - vx;
        const float dz = z - vz;
        if (dx * dx + dz * dz < reach * reach)
            return true;
    }
    return false;
}

// Works in two passes: the first settles each area's side and stores a notice, the second calls
// the listeners. Without viewers no area is near, so those inside get a left notice.
void StreamViewerTracker::EvaluateAreas()
{
    const bool anyViewer = ViewerCount() != 0;
    for (AreaOfInterest& entry : m_areas)
    {
        bool near = false;
        if (anyViewer)
        {
            float x = 0.0f;
            float z = 0.0f;
            entry.m_area->GetPosition(x, z);
            // With enter radius 200 and leave radius 250, an area 220 away with no margin stays
            // inside if it was, and does not enter if it was not.
            near = IsNearAnyViewer(x, z, entry.m_area->GetMargin(),
                                   entry.m_inside ? entry.m_leaveRadius : entry.m_enterRadius);
        }
        if (near && !entry.m_inside)
        {
            entry.m_inside = true;
            entry.m_notice = ENotice_Entered;
        }
        else if (!near && entry.m_inside)
        {
            entry.m_inside = false;
            entry.m_notice = ENotice_Left;
        }
    }
    // A listener may change the list: after each notice the walk starts again.
    bool delivered = true;
    while (delivered)
    {
        delivered = false;
        for (AreaOfInterest& entry : m_areas)
        {
            if (entry.m_notice == ENotice_None)
                continue;
            const int notice = entry.m_notice;
            // Cleared before the call, since the restarted walk would otherwise deliver it again,
            // and the entry may be gone or moved once the listener returns.
            entry.m_notice = ENotice_None;
            TrackedArea* const area = entry.m_area;
            AreaListener* const listener = entry.m_listener;
            if (notice == ENotice_Entered)
                listener->OnAreaEntered(area);
            else
                listener->OnAreaLeft(area);
            delivered = true;
            break;
        }
    }
}

// A null listener or one past the eighth is dropped without a report. Adding one twice makes it
// called twice; RemoveListener takes out both.
void StreamViewerTracker::AddListener(ViewerSetListener* listener)
{
    if (listener != nullptr && m_listeners.size() < kMaxListeners)
        m_listeners.push_back(listener);
}

void StreamViewerTracker::RemoveListener(ViewerSetListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// The given side is taken without a notice: an area added as inside hears first of leaving, one
// added as outside hears of entering even if a viewer is already near.
void StreamViewerTracker::AddAreaOfInterest(TrackedArea* area, AreaListener* listener, float leaveRadius,
                                            float enterRadius, bool inside)
{
    if (area == nullptr || listener == nullptr || m_areas.size() >= kMaxAreas)
        return;
    AreaOfInterest entry;
    entry.m_area = area;
    entry.m_listener = listener;
    entry.m_leaveRadius = leaveRadius;
    entry.m_enterRadius = enterRadius;
    entry.m_inside = inside;
    m_areas.push_back(entry);
}

void StreamViewerTracker::RemoveAreaOfInterest(TrackedArea* area, AreaListener* listener)
{
    const auto found = std::find_if(m_areas.begin(), m_areas.end(), [&](const AreaOfInterest& entry) {
        return entry.m_area == area && entry.m_listener == listener;
    });
    if (found != m_areas.end())
        m_areas.erase(found);
}

bool StreamViewerTracker::IsAreaInside(const TrackedArea* area) const
{
    for (const AreaOfInterest& entry : m_areas)
        if (entry.m_area == area)
            return entry.m_inside;
    return false;
}

void StreamViewerTracker::GetMainViewerMotion(float& x, float& z) const
{
    const int main = MainIndex();
    x = main >= 0 ? m_motion[main].m_velocityX : 0.0f;
    z = main >= 0 ? m_motion[main].m_velocityZ : 0.0f;
}

float StreamViewerTracker::GetMainViewerSpeed() const
{
    const int main = MainIndex();
    return main >= 0 ? m_motion[main].m_speed : 0.0f;
}

// A unit vector, not a distance; it stays when the main viewer stops and is 0 until it has moved.
void StreamViewerTracker::GetMainViewerLead(float& x, float& z) const
{
    const int main = MainIndex();
    x = main >= 0 ? m_motion[main].m_directionX : 0.0f;
    z = main >= 0 ? m_motion[main].m_directionZ : 0.0f;
}

void StreamViewerTracker::GetViewerDirection(uint32_t i, float& x, float& z) const
{
    x = i < kTrackedViewers ? m_motion[i].m_directionX : 0.0f;
    z = i < kTrackedViewers ? m_motion[i].m_directionZ : 0.0f;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<StreamViewerTracker>, EWorldService_StreamViewerTracker);
}};
