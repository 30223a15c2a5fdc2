#pragma once

// The mission entity tracker: keeps the world objects that missions make (characters, vehicles),
// retries instances whose world objects cannot be made yet, watches the streaming areas' objects
// while they wait, and finally disposes of what it holds.
#include "core/maths/FixedList.h"
#include "core/maths/Vector4.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class EntityInstance;
class MissionEntityStreamingOps;
class VehicleBody;

/// Where a held vehicle is made.
struct HeldVehicleSetup
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;
};

class MissionEntityTrackerService final : public MissionEntityTracker
{
public:
    static constexpr uint32_t kMaxEntries = 132;
    /// The player this far (squared) from a held vehicle model's point lets the model go.
    static constexpr float kHeldModelReleaseDistanceSq = 70.0f * 70.0f;

    MissionEntityTrackerService() = default;
    ~MissionEntityTrackerService() override;
    MissionEntityTrackerService(const MissionEntityTrackerService&) = delete;
    MissionEntityTrackerService& operator=(const MissionEntityTrackerService&) = delete;

    /// The program's tracker: it lives as long as the program.
    static MissionEntityTrackerService& Global();

    void Update() override;
    void ReleaseAll() override;
    /// An object of a streaming area that waits for its area (the area's first entity).
    void AddPendingObject(MissionEntityStreamingOps* object) override;
    void RemoveObject(MissionEntityStreamingOps* object) override;
    void OnMissionStarting(bool clearAreaObjects) override;
    void RemoveMissionAreaObjects(int32_t missionId) override;
    void ReleaseHeldVehicle() override;
    void ReleaseHeldVehicleModel() override;
    void AddPendingInstance(EntityInstance* instance, bool blocking) override;
    void RemovePendingInstance(EntityInstance* instance) override;

    bool HasBlockingPending() override;
    bool KeepObject(MissionEntityStreamingOps* object) override;
    /// Queues the object for disposal at the next update (once).
    void QueueDelete(MissionEntityStreamingOps* object);
    /// As OnMissionStarting, for the held objects within the squared radius (across the ground)
    /// and the height band of the point; then the held vehicle there, unless the player has it.
    void DisposeHeldObjectsNear(const Vector4& point, float radiusSq, float heightBand);
    /// Makes a vehicle for a mission, held here (the previous one is let go first); null when none
    /// could be made.
    VehicleBody* SpawnHeldVehicle(VehicleBody*& out, uint16_t model, const HeldVehicleSetup& setup, float radius);
    VehicleBody* GetHeldVehicle() const { return m_heldVehicle.m_vehicle; }
    /// The model kept for a mission and the point it is wanted at (a different model lets the
    /// previous request go).
    void SetHeldVehicleModel(int32_t model, const Vector4& point);
    /// Asks the spooler for the model at the kept point (the previous request let go first).
    void RequestHeldVehicleModel(int32_t model);
    int32_t GetHeldVehicleModel() const { return m_heldModel; }

    uint32_t HeldCount() const { return m_held.Count(); }
    uint32_t AreaObjectCount() const { return m_areaObjects.Count(); }
    uint32_t PendingCount() const { return m_pending.Count(); }
    uint32_t DeleteCount() const { return m_toDelete.Count(); }
    bool IsHeld(MissionEntityStreamingOps* object) { return m_held.Find(object) != m_held.End(); }

private:
    struct PendingInstance
    {
        EntityInstance* m_instance = nullptr;
        bool m_blocking = false;
        bool operator==(const PendingInstance& other) const { return m_instance == other.m_instance; }
    };

    /// The vehicle made for a mission, an area of interest of the stream viewer tracker while held.
    class HeldVehicle final : public TrackedArea, public AreaListener
    {
    public:
        void GetPosition(float& x, float& z) const override;
        float GetMargin() const override { return 0.0f; }
        void OnAreaLeft(TrackedArea* /*area*/) override {}
        void OnAreaEntered(TrackedArea* /*area*/) override {}

        VehicleBody* m_vehicle = nullptr;
        uint16_t m_model = 0;
        bool m_modelRequested = false;
        bool m_areaAdded = false;
    };

    /// The disposal of held objects: those in the world through their areas, the others directly
    /// unless in use. A point limits it to the objects in the world by the point.
    void DisposeHeld(const Vector4* point, float radiusSq, float heightBand);
    void DisposeArea(MissionEntityStreamingOps* object);
    static bool IsNear(const Vector4& position, const Vector4& point, float radiusSq, float heightBand);
    void ReleaseModel(uint16_t model);

    FixedList<MissionEntityStreamingOps*, kMaxEntries> m_held;
    FixedList<MissionEntityStreamingOps*, kMaxEntries> m_toDelete;
    FixedList<MissionEntityStreamingOps*, kMaxEntries> m_areaObjects;
    FixedList<PendingInstance, kMaxEntries> m_pending;
    HeldVehicle m_heldVehicle;
    int32_t m_heldModel = -1;
    bool m_heldModelRequested = false;
    Vector4 m_heldModelPoint{0.0f, 0.0f, 0.0f, 1.0f};
};
