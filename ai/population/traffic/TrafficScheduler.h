#pragma once

#include "ai/population/traffic/TrafficRouteFollower.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <optional>

class NearbyRoadSections;
class PositionedObject;
class TrafficAgent;
struct VehicleControlRecord;

/// What the scheduler asks of the agents' owner: the agent a hazard's object belongs to.
class TrafficAgentDirectory
{
public:
    virtual ~TrafficAgentDirectory() = default;
    virtual TrafficAgent* FindAgentOfPositioned(const PositionedObject* object) = 0;
};

/// The arithmetic of one scheduler update, kept apart so that each rule can be checked alone.
namespace TrafficSpeedLaw
{
/// Update interval in world steps from the squared distance to the nearest zone: 30 + 0.00144 d²,
/// at most 120, at most 35 for a live agent.
uint32_t IntervalForZone(float nearestZoneSquared, bool live);
/// A wheel slot index brought into 0-1919.
uint32_t WrapSlot(uint32_t slot);
/// The limit of a road class of a turn: 27, 20 or 5 m/s.
float TurnClassLimit(uint32_t roadClass);
/// The limit an agent aims at: capped, scaled by 30 × its rate, halved while it yields behind.
float ScaleLimit(float limit, bool slowSection, float rate, bool yieldBehind);
/// The distance to stop left in front of an obstacle moving on at `stopSpeed` along the agent.
float ObstacleStopDistance(float distance, float stopSpeed);
/// The target speed at distance `d` from a stop point passed at `stopSpeed`.
float TargetSpeed(float limit, float speedFactor, float stopSpeed, float d);
/// The throttle that holds the target speed from speed v.
float ThrottleForTarget(float target, float speed);
/// The stop distance at amber: clamp(0.5 v, 2, 18).
float AmberStopReach(float speed);
/// The speed after an interval of steps under the throttle (0 with the handbrake).
float PredictSpeed(float speed, float throttle, bool handbrake, float intervalSteps);
} // namespace TrafficSpeedLaw

/// Service 45: drives the route followers of up to 32 traffic agents on a one-second wheel of
/// 1920 slots, 16 a world step. Each update plans the agent's speed from the road, the junctions,
/// the traffic ahead and obstacles, changes lanes and extends the route, then moves the virtual
/// agent's snapshot to where it will be at its next update.
class TrafficScheduler
{
public:
    static constexpr uint32_t kMaxFollowers = 32;
    static constexpr uint32_t kSlotCount = 1920;
    static constexpr uint32_t kSlotsPerStep = 16;
    static constexpr uint8_t kEmptySlot = 0xFF;
    static constexpr float kIndicatorTime = 3.5f;

    TrafficScheduler();
    virtual ~TrafficScheduler();

    void SetDirectory(TrafficAgentDirectory* directory) { m_directory = directory; }

    /// A follower on the lane from the agent's place; null when 32 exist or the wheel is full.
    TrafficRouteFollower* AddFollower(TrafficAgent& agent, const RoadLane& lane, bool forward, bool onRoute,
                                      bool hornEnabled);
    TrafficRouteFollower* AddFollowerOnRoute(TrafficAgent& agent, const RoadRoute& route, bool onRoute,
                                             bool hornEnabled, bool laneChangesAllowed);
    void CancelFollower(const TrafficAgent& agent, NearbyRoadSections* sections);
    /// Every world step: every follower's Advance.
    void AdvanceFollowers();
    /// One world step of the wheel: the 16 slots from the current index.
    void Update(NearbyRoadSections* sections);
    /// False when some follower's agent lies within `distance` of the lane's point at section
    /// parameter t.
    bool IsClearOfFollowers(const RoadLane& lane, float t, float distance) const;

    uint32_t GetFollowerCount() const { return m_count; }
    TrafficRouteFollower* GetFollower(uint32_t index);
    TrafficRouteFollower* FindFollowerOfAgent(const TrafficAgent* agent);
    uint32_t GetCurrentSlot() const { return m_currentSlot; }
    /// The slot holding the follower; -1 when none does.
    int32_t FindSlotOf(const TrafficRouteFollower* follower) const;

private:
    struct Plan;

    /// Reschedules the follower in `slot`, then updates it.
    void UpdateSlot(uint32_t slot, NearbyRoadSections* sections);
    void UpdateFollower(uint32_t index, NearbyRoadSections* sections);
    void ConsiderLaneChange(TrafficRouteFollower& follower, NearbyRoadSections* sections);
    float SpeedLimit(const TrafficRouteFollower& follower) const;
    /// The steering of a live vehicle towards its route ahead.
    float SteerTowardsRoute(const TrafficRouteFollower& follower) const;
    void ScanJunctions(uint32_t index, Plan& plan) const;
    void ScanObstacles(uint32_t index, Plan& plan, NearbyRoadSections* sections);
    void MoveVirtualAgent(TrafficRouteFollower& follower, const Plan& plan);
    void HoldLaneReference(TrafficRouteFollower& follower, NearbyRoadSections* sections);
    uint32_t FindIndexOf(const TrafficRouteFollower* follower) const;

    std::optional<TrafficRouteFollower> m_followers[kMaxFollowers];
    /// Follower indices in list order.
    uint8_t m_order[kMaxFollowers] = {};
    uint32_t m_count = 0;
    uint8_t m_wheel[kSlotCount];
    uint32_t m_currentSlot = 0;
    TrafficAgentDirectory* m_directory = nullptr;
};

TAMSOL_SERVICE_TYPE(EWorldService_TrafficScheduler, TrafficScheduler);
