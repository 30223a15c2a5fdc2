/*
 * Keeps a group of mission entities that stream as one: they are activated together once the
 * deferred action, if there is one, and every member are ready. StreamingAreaObject holds the
 * members and their order, and each entity's StreamingAreaLink points at the area it belongs to.
 * When an attempt to complete fails, the first member is handed to the mission entity tracker, and
 * an area registered with the viewer tracker tries again when a viewer comes near. The links
 * create, join, merge and split areas, and the last member to leave deletes its area.
 */
#include "world/StreamingArea.h"

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>

namespace
{
// The constants stand when there is no world to ask.
void AreaRadii(float (&radii)[2])
{
    radii[0] = GameWorld::kAreaRadius;
    radii[1] = GameWorld::kAreaOuterRadius;
    if (const GameWorld* world = GameWorld::Get())
        world->GetAreaRadii(radii);
}
} // namespace

StreamingAreaObject::~StreamingAreaObject()
{
    Unregister();
}

void StreamingAreaObject::GetPosition(float& x, float& z) const
{
    x = m_place.m_x;
    z = m_place.m_z;
}

void StreamingAreaObject::OnAreaEntered(TrackedArea*)
{
    Retry();
}

void StreamingAreaObject::OnAreaLeft(TrackedArea*)
{
}

int StreamingAreaObject::IndexOf(const MissionEntityStreamingOps* entity) const
{
    for (size_t i = 0; i < m_links.size(); ++i)
        if (m_links[i].m_entity == entity)
            return int(i);
    return -1;
}

// m_ready gives the starting side: an area still incomplete is entered as outside, so a viewer
// already near brings an entered notice at the next evaluation.
void StreamingAreaObject::Register()
{
    StreamViewerTracker* const tracker = GetStreamViewerTracker();
    if (m_registered || tracker == nullptr)
        return;
    float radii[2];
    AreaRadii(radii);
    // The larger radius is kept while inside, so that an area on the edge does not flicker.
    tracker->AddAreaOfInterest(this, this, std::max(radii[0], radii[1]), std::min(radii[0], radii[1]), m_ready);
    m_registered = true;
}

void StreamingAreaObject::Unregister()
{
    if (!m_registered)
        return;
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->RemoveAreaOfInterest(this, this);
    m_registered = false;
}

void StreamingAreaObject::HandToTracker()
{
    if (!m_links.empty())
        MissionEntityTracker::Get().AddPendingObject(m_links.front().m_entity);
}

void StreamingAreaObject::Initialise(MissionEntityStreamingOps* entity, bool registerArea, const StreamingPlace& place,
                                     float radius)
{
    m_ready = false;
    m_waiting = false;
    m_place = place;
    m_radius = radius;
    m_links.clear();
    m_links.push_back(Link{entity, 0});
    bool usable = true;
    if (registerArea)
    {
        float radii[2];
        AreaRadii(radii);
        const StreamViewerTracker* const tracker = GetStreamViewerTracker();
        // Away from every viewer there is no attempt now; the area is registered below and
        // OnAreaEntered makes the first one.
        usable = tracker != nullptr && tracker->IsNearAnyViewer(place.m_x, place.m_z, 0.0f, radii[0]);
        m_spawner = nullptr;
    }
    else
    {
        // An area with a spawner is not registered here and tries at once, wherever the viewers
        // are. m_spawner has to be set before Complete, which reads it.
        m_spawner = entity;
    }
    if (usable && !Complete())
        HandToTracker();
    if (registerArea && !m_ready)
        Register();
}

// Activates all members or none. A deferred action that is not ready leaves m_waiting alone, so
// Retry may try again; a member that is not ready sets it, and Retry then does nothing until a
// direct call to Complete succeeds.
bool StreamingAreaObject::Complete()
{
    if (m_deferred != nullptr && !m_deferred->IsReady())
        return false;
    for (const Link& link : m_links)
    {
        if (!link.m_entity->IsStreamingReady())
        {
            m_waiting = true;
            return false;
        }
    }
    m_ready = true;
    m_waiting = false;
    for (const Link& link : m_links)
        link.m_entity->ActivateStreamed();
    if (m_deferred != nullptr)
        m_deferred->Stop();
    m_deferredValue = 0;
    if (m_spawner == nullptr)
        Unregister();
    return true;
}

void StreamingAreaObject::Retry()
{
    if (!m_ready && !m_waiting && !Complete())
        HandToTracker();
}

bool StreamingAreaObject::TryRelease(bool force)
{
    if (!force && m_ready)
        return false;
    // Every member is checked before the first is removed, so a busy one leaves them all in the
    // tracker.
    for (const Link& link : m_links)
        if (link.m_entity->IsStreamingBusy())
            return false;
    for (const Link& link : m_links)
        MissionEntityTracker::Get().RemoveObject(link.m_entity);
    return true;
}

void StreamingAreaObject::Restart()
{
    // Has to come before TryRelease, which refuses an area that is ready.
    m_ready = false;
    if (m_deferred != nullptr)
    {
        m_deferred->Start();
        m_deferredValue = m_deferred->GetValue();
    }
    for (const Link& link : m_links)
        link.m_entity->DeactivateStreamed();
    TryRelease(false);
}

// Returns whether the area has no members left, which tells Leave to delete it.
bool StreamingAreaObject::Unlink(MissionEntityStreamingOps* entity)
{
    const int index = IndexOf(entity);
    if (index < 0)
        return m_links.empty();
    if (m_ready)
        entity->DeactivateStreamed();
    const bool ownedDeferred = m_deferredOwner == entity && m_deferred != nullptr;
    if (ownedDeferred && !m_ready)
        m_deferred->Stop();
    m_links.erase(m_links.begin() + index);
    if (m_links.empty())
    {
        if (m_spawner == nullptr)
            Unregister();
        return true;
    }
    if (ownedDeferred)
    {
        m_deferred = nullptr;
        m_deferredOwner = nullptr;
    }
    // Without its spawner the area needs the viewer tracker to bring its remaining members another
    // try.
    if (m_spawner == entity)
    {
        m_spawner = nullptr;
        Register();
    }
    return false;
}

// ---- Links -------------------------------------------------------------------------------------

MissionEntityStreamingOps* StreamingAreaLink::Entity() const
{
    return m_entity;
}

bool StreamingAreaLink::CreateArea(MissionEntityStreamingOps* entity, bool registerArea, const StreamingPlace& place,
                                   float radius)
{
    StreamingAreaObject* const area = CreateObjectOfType<StreamingAreaObject>(EObjectType_StreamingAreaObject);
    if (area == nullptr)
        return false;
    m_area = area;
    m_entity = entity;
    m_ownsDeferred = false;
    // Runs last, since it may activate the entity at once, which then finds its link already set.
    area->Initialise(entity, registerArea, place, radius);
    return true;
}

bool StreamingAreaLink::JoinArea(MissionEntityStreamingOps* entity, uint32_t value, StreamingAreaLink& other,
                                 StreamingDeferredAction* deferred, bool noRetry)
{
    StreamingAreaObject* const area = other.m_area;
    if (area == nullptr || area->m_links.size() >= StreamingAreaObject::kMaxLinks || entity == nullptr)
        return false;
    const int before = area->IndexOf(other.m_entity);
    // The new member goes in front of the other link's entity: C joining B in A, B gives A, C, B.
    // The order decides who is first for HandToTracker and who moves in SplitOff.
    const auto at = before >= 0 ? area->m_links.begin() + before : area->m_links.end();
    area->m_links.insert(at, StreamingAreaObject::Link{entity, value});
    m_area = area;
    m_entity = entity;
    m_ownsDeferred = false;
    if (deferred != nullptr)
    {
        area->m_deferred = deferred;
        area->m_deferredOwner = entity;
        m_ownsDeferred = true;
        deferred->Start();
        area->m_deferredValue = deferred->GetValue();
    }
    if (area->m_ready)
    {
        // A complete area takes a ready member in at once; otherwise it waits again, for the new
        // member, and activates its members once that is ready too.
        if (deferred == nullptr && entity->IsStreamingReady())
        {
            entity->ActivateStreamed();
            return true;
        }
        // Members already active stay so, and Complete later calls ActivateStreamed on all of them
        // again.
        area->m_ready = false;
    }
    if (!noRetry)
        area->Retry();
    return true;
}

bool StreamingAreaLink::Complete()
{
    return m_area != nullptr && m_area->Complete();
}

// Asks by trying: false means that the members have just been removed from the mission entity
// tracker. Without an area the answer is true.
bool StreamingAreaLink::IsWaiting(bool force)
{
    return m_area == nullptr || !m_area->TryRelease(force);
}

void StreamingAreaLink::Retarget(MissionEntityStreamingOps* entity)
{
    if (m_area == nullptr)
        return;
    m_area->m_spawner = entity;
    m_area->Unregister();
    m_area->Register();
}

void StreamingAreaLink::Leave(bool)
{
    if (m_area == nullptr)
        return;
    StreamingAreaObject* const area = m_area;
    m_area = nullptr;
    m_ownsDeferred = false;
    if (area->Unlink(m_entity))
        DeleteObject(area);
}

bool StreamingAreaLink::MoveLinksAndDelete(StreamingAreaLink& other)
{
    StreamingAreaObject* const from = other.m_area;
    if (m_area == nullptr || from == nullptr || from == m_area ||
        m_area->m_links.size() + from->m_links.size() > StreamingAreaObject::kMaxLinks)
        return false;
    // The other link may belong to one of these members, so its m_area changes in the loop; the
    // local pointer keeps the old area for the deletion.
    for (const StreamingAreaObject::Link& link : from->m_links)
    {
        m_area->m_links.push_back(link);
        link.m_entity->GetStreamingAreaLink().m_area = m_area;
    }
    // If both areas have a deferred action, the receiving one keeps its own.
    if (from->m_deferred != nullptr && m_area->m_deferred == nullptr)
    {
        m_area->m_deferred = from->m_deferred;
        m_area->m_deferredOwner = from->m_deferredOwner;
    }
    from->m_links.clear();
    from->m_deferred = nullptr;
    DeleteObject(from);
    return true;
}

// Moves the members after this one into a new area: split at B, A, B, C, D becomes A, B and C, D.
// The last member has none after it and gets false.
bool StreamingAreaLink::SplitOff()
{
    if (m_area == nullptr)
        return false;
    const size_t count = m_area->m_links.size();
    if (count == 1 || (count == 2 && m_ownsDeferred))
        return false;
    const int index = m_area->IndexOf(m_entity);
    if (index < 0 || size_t(index) + 1 >= count)
        return false;
    StreamingAreaObject* const area = CreateObjectOfType<StreamingAreaObject>(EObjectType_StreamingAreaObject);
    if (area == nullptr)
        return false;
    area->m_place = m_area->m_place;
    area->m_radius = m_area->m_radius;
    area->m_ready = m_area->m_ready;
    area->m_links.assign(m_area->m_links.begin() + index + 1, m_area->m_links.end());
    m_area->m_links.resize(size_t(index) + 1);
    for (const StreamingAreaObject::Link& link : area->m_links)
    {
        link.m_entity->GetStreamingAreaLink().m_area = area;
        // The deferred action goes with its owner, so that it gates only the area the owner is in.
        if (link.m_entity == m_area->m_deferredOwner)
        {
            area->m_deferred = m_area->m_deferred;
            area->m_deferredOwner = m_area->m_deferredOwner;
            m_area->m_deferred = nullptr;
            m_area->m_deferredOwner = nullptr;
        }
    }
    if (m_area->m_registered)
        area->Register();
    return true;
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<StreamingAreaObject>(EObjectPool_StreamingAreas);
    RegisterObjectType(&CreateInPool<StreamingAreaObject, EObjectPool_StreamingAreas>, EObjectType_StreamingAreaObject);
}};
