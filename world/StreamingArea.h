#pragma once

#include "world/Spooling/StreamViewerTracker.h"

#include <cstdint>
#include <vector>

class StreamingAreaLink;
class StreamingAreaObject;

/// What a mission entity instance answers to the streaming area that groups it with others.
class MissionEntityStreamingOps
{
public:
    virtual ~MissionEntityStreamingOps() = default;
    /// Whether the entity's data is in memory.
    virtual bool IsStreamingReady() = 0;
    virtual void ActivateStreamed() = 0;
    virtual void DeactivateStreamed() = 0;
    /// Whether the entity is in use and may not be released.
    virtual bool IsStreamingBusy() = 0;
    /// The entity's handle on its area.
    virtual StreamingAreaLink& GetStreamingAreaLink() = 0;

    // What the mission entity tracker asks of the world objects it keeps.
    /// In use (a character at work, the vehicle the player is in): never disposed of.
    virtual bool IsTrackedInUse() { return IsStreamingBusy(); }
    virtual bool IsTrackedInWorld() const { return true; }
    /// The mission that made the object, -1 for none.
    virtual int32_t GetTrackedMissionId() const { return -1; }
    /// Where the object is; false when it cannot tell.
    virtual bool GetTrackedPosition(float& /*x*/, float& /*y*/, float& /*z*/) const { return false; }
    /// The tracker disposes of the object: it leaves the world and gives back what it holds.
    virtual void DisposeTracked() {}
};

/// Something an area waits for besides its entities, started when an entity joins with it.
class StreamingDeferredAction
{
public:
    virtual ~StreamingDeferredAction() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsReady() = 0;
    virtual uint32_t GetValue() = 0;
};

/// The place an area describes, as its creating entity gives it: x, a word, z, a word.
struct StreamingPlace
{
    float m_x = 0.0f;
    uint32_t m_word1 = 0;
    float m_z = 0.0f;
    uint32_t m_word3 = 0;
};

/// Object type 297, from pool 42: up to eight mission entities that must appear together. It waits
/// until every one reports its data ready, then activates them all at once. While registered it is
/// an area of interest of the stream viewer tracker.
class StreamingAreaObject : public TrackedArea, public AreaListener
{
public:
    static constexpr uint32_t kMaxLinks = 8;

    struct Link
    {
        MissionEntityStreamingOps* m_entity = nullptr;
        uint32_t m_value = 0;
    };

    ~StreamingAreaObject() override;

    void GetPosition(float& x, float& z) const override;
    float GetMargin() const override { return 0.0f; }
    /// The area comes within a viewer's reach: it tries again to complete.
    void OnAreaEntered(TrackedArea* area) override;
    void OnAreaLeft(TrackedArea* area) override;

    /// Sets a new area up with its first entity (creation steps 1 to 4).
    void Initialise(MissionEntityStreamingOps* entity, bool registerArea, const StreamingPlace& place, float radius);
    /// The completion attempt: true once every entity is ready and all are activated.
    bool Complete();
    /// When neither ready nor waiting and the attempt fails, the first entity is handed to the
    /// mission entity tracker to try later.
    void Retry();
    /// Whether the area may be released now; when it may, its entities leave the tracker's lists.
    bool TryRelease(bool force);
    /// After a release: unready, the deferred action started again, every entity deactivated.
    void Restart();

    bool IsReady() const { return m_ready; }
    bool IsWaiting() const { return m_waiting; }
    bool IsRegistered() const { return m_registered; }
    uint32_t LinkCount() const { return uint32_t(m_links.size()); }
    MissionEntityStreamingOps* GetEntity(uint32_t i) const
    {
        return i < m_links.size() ? m_links[i].m_entity : nullptr;
    }
    MissionEntityStreamingOps* GetSpawner() const { return m_spawner; }

private:
    friend class StreamingAreaLink;
    int IndexOf(const MissionEntityStreamingOps* entity) const;
    void Register();
    void Unregister();
    /// Unlinks the entity; true when no link is left.
    bool Unlink(MissionEntityStreamingOps* entity);
    void HandToTracker();

    std::vector<Link> m_links;
    bool m_ready = false;
    bool m_waiting = false;
    uint32_t m_deferredValue = 0;
    StreamingPlace m_place;
    float m_radius = 0.0f;
    StreamingDeferredAction* m_deferred = nullptr;
    MissionEntityStreamingOps* m_deferredOwner = nullptr;
    MissionEntityStreamingOps* m_spawner = nullptr;
    bool m_registered = false;
};

/// A mission entity's handle on its streaming area.
class StreamingAreaLink
{
public:
    /// Creates an area with the entity as its first member; false when pool 42 has no room.
    bool CreateArea(MissionEntityStreamingOps* entity, bool registerArea, const StreamingPlace& place, float radius);
    /// Links the entity into the other link's area, before the other link's entity; with a
    /// deferred action the entity owns it. False, with both areas as they were, when the area
    /// already holds eight or the other link has no area.
    bool JoinArea(MissionEntityStreamingOps* entity, uint32_t value, StreamingAreaLink& other,
                  StreamingDeferredAction* deferred, bool noRetry);
    bool Complete();
    /// False when the area may be released now, true otherwise.
    bool IsWaiting(bool force);
    void Retarget(MissionEntityStreamingOps* entity);
    /// Unlinks the entity; the area is deleted when it was the last.
    void Leave(bool keep);
    /// Moves every link of the other link's area into this one and deletes the emptied area; false,
    /// with both as they were, when the links would not fit.
    bool MoveLinksAndDelete(StreamingAreaLink& other);
    /// Moves the links after this one into a new area; false when that is not done.
    bool SplitOff();

    StreamingAreaObject* GetArea() const { return m_area; }
    bool OwnsDeferred() const { return m_ownsDeferred; }

private:
    MissionEntityStreamingOps* Entity() const;

    StreamingAreaObject* m_area = nullptr;
    MissionEntityStreamingOps* m_entity = nullptr; ///< the entity this link is in
    bool m_ownsDeferred = false;
};
