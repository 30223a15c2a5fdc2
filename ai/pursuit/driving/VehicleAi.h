#pragma once

#include "ai/pursuit/driving/PursuitOrder.h"
#include "ai/pursuit/navigation/GoalPlanner.h"
#include "ai/pursuit/navigation/NavCellList.h"
#include "ai/pursuit/navigation/PathFollower.h"
#include "ai/pursuit/navigation/RoadRoutePlan.h"
#include "core/maths/Vector4.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include <array>
#include <cstdint>
#include <optional>

class AiControlRecord;
struct AiPursuitTargetRef;
struct AiTargetRef;
class NavGrid;
class PoliceWaypoint;
class PoliceUnit;
class RoadPlanner;
class TrailSet;
class VehicleAiGroup;
class VehicleBody;

/// The planning resources every vehicle AI shares, owned by the manager.
struct VehicleAiShared
{
    RoadPlanner* m_roadPlanner = nullptr;
    NavGrid* m_avoidGrid = nullptr;
    NavGrid* m_followGrid = nullptr;
    SearchNodePool<RoadSpan, 1000>* m_roadNodes = nullptr;
    SearchNodePool<NavCell, 1000>* m_cellNodes = nullptr;
    TrailSet* m_trails = nullptr;
    const Vector4* m_routeSet = nullptr;
    uint32_t m_routeSetCount = 0;
};

/// What the vehicle reads of itself at the start of an update.
struct VehicleAiPose
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    /// Planar speed signed like the vehicle's forward speed.
    float m_speed = 0.0f;
    float m_heading = 0.0f;
    /// The heading of the velocity above 1 m/s, else the heading.
    float m_motionHeading = 0.0f;
};

/// What the driving step knows of the target, worked out once per update.
struct VehicleAiAim
{
    /// Squared planar distance to the order's target point and to that point plus the target's lead.
    float m_targetDistanceSq = 0.0f;
    float m_leadDistanceSq = 0.0f;
    /// Bearing of the order's target point, relative to the heading.
    float m_targetBearing = 0.0f;
};

/// What one driving step works out and builds: the carrot as the vehicle sees it (its offset,
/// distance and bearing less the heading, the path's far heading, how far the carrot's heading and
/// the path bend away, the braking distance at this speed), the probe's sideways shift, and the
/// controls and handling factors it writes.
struct VehicleAiDriveStep
{
    float m_carrotX = 0.0f;
    float m_carrotZ = 0.0f;
    float m_carrotDistance = 0.0f;
    float m_bearing = 0.0f;
    float m_absBearing = 0.0f;
    float m_farHeading = 0.0f;
    float m_carrotHeadingOff = 0.0f;
    float m_pathBend = 0.0f;
    float m_brakingDistance = 0.0f;
    float m_probe = 0.0f;
    float m_acceleration = 0.0f;
    float m_traction = 0.0f;
    float m_steer = 0.0f;
    float m_drive = 0.0f;
    VehicleControlRecord m_controls{};
};

/// The driving brain of one AI-controlled vehicle: road planning toward its order's target, goals
/// and a local path on the navigation grids, and the driving controller that chases a carrot along
/// that path and writes the vehicle's controls.
///
/// Angles: a heading h faces (sin h, 0, cos h); the controller's angle differences are taken as
/// "heading less bearing", so a positive value asks for a positive steer to turn left of it.
class VehicleAi
{
public:
    /// The update flags: road planning, path following, the proxy pulse, the regular driving step.
    enum EWork : uint32_t
    {
        EWork_Plan = 0,
        EWork_Follow = 1,
        EWork_Proxy = 2,
        EWork_Drive = 3,
        EWork_Count = 4,
    };
    static constexpr uint32_t kAvoidCapacity = 5;
    static constexpr float kLightInverseMass = 1.0f / 1260.0f;
    static constexpr uint8_t kResyncCountdown = 12;
    static constexpr uint8_t kForcedStart = 240;

    VehicleAi();
    virtual ~VehicleAi();

    void Initialise(AiControlRecord* record, const VehicleAiShared& shared);
    void Update(bool plan, bool follow, bool proxy, bool drive);

    void SetOrder(const PursuitOrder& order);
    void SetTarget(AiPursuitTargetRef* target) { m_target = target; }
    AiPursuitTargetRef* GetTarget() const { return m_target; }
    void SetGroup(VehicleAiGroup* group) { m_group = group; }
    VehicleAiGroup* GetGroup() const { return m_group; }
    /// Releases the goal and following searches and empties the goal list and the local path.
    void ClearPlans();
    /// Releases the road search and empties the road path.
    void ClearRoute();
    /// Driving stops: the vehicle is held with its handbrake at once and at every later output.
    void Halt();
    void Resume() { EnableDriving(true); }
    void EnableDriving(bool enabled) { m_drivingEnabled = enabled; }
    /// The carrot takes the vehicle's position, velocity, speed and heading, and the AI's own cell is
    /// looked up again (as at initialisation).
    void ReadVehicleState();
    /// The carrot jumps ahead of the vehicle and the local path is dropped; after 12 of these
    /// without progress (1 far away) every plan is dropped.
    void Resync();
    /// 0 approaching the order's destination, 1 arrived, 2 overshot.
    int32_t GetArrivalState() const { return m_arrival; }
    /// Sets where the AI stands towards its order's destination, as the driving reports it.
    void SetArrivalState(int32_t state) { m_arrival = state; }
    Vector4 GetPosition() const;
    float GetSpeed() const;
    float GetHeading() const;
    void SetRouteSet(const Vector4* points, uint32_t count);
    bool AddAvoidTarget(AiTargetRef* target);
    void RemoveAvoidTarget(AiTargetRef* target);

    /// The vehicle of the target's character (null without one): the following counts it as no
    /// obstacle, so a pursuer does not steer round the car it chases.
    const PositionedObject* GetTargetVehicle() const;
    AiControlRecord* GetRecord() const { return m_record; }
    const VehicleAiShared& GetShared() const { return m_shared; }
    const PursuitOrder& GetOrder() const { return m_order; }
    bool HasOrder() const { return m_hasOrder; }
    bool IsActive() const { return m_drivingEnabled; }
    bool IsDrivingEnabled() const { return m_drivingEnabled; }
    /// The flags of the last update, and how often each was raised since the AI was made.
    const std::array<bool, EWork_Count>& GetLastWork() const { return m_lastWork; }
    uint32_t GetWorkCount(EWork work) const { return m_workCounts[work]; }
    uint32_t GetPlanResets() const { return m_planResets; }
    uint32_t GetRouteResets() const { return m_routeResets; }
    uint32_t GetAvoidCount() const { return m_avoidCount; }

    // The planning state, for the owner's checks.
    const RoadRoutePlan& GetRoadPath() const { return m_road; }
    const NavCellList& GetGoals() const { return m_goals; }
    const NavCellList& GetLocalPath() const { return m_local; }
    const NavCell& GetOwnCell() const { return m_ownCell; }
    uint8_t GetResyncCountdown() const { return m_resyncCountdown; }
    bool IsResynchronising() const { return m_resynchronising != 0; }
    bool IsNegotiator() const { return m_negotiator; }
    /// The last controls written to the vehicle.
    const VehicleControlRecord& GetLastControls() const { return m_lastControls; }

    /// Whether a model name is the negotiator's: the whole name, in any case, 17 characters at most.
    static bool IsNegotiatorName(const char* name);

    // The driving controller (24 times a second on the driving step).
    void AdvanceCarrot(const VehicleAiPose& pose, const Vector4& targetPoint, float targetHeading, float targetSpeed,
                       const VehicleAiAim& aim);
    /// Writes the vehicle's controls and handling factors; answers the sideways push for the assist.
    float Drive(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim);
    /// Impulses that keep the vehicle on the ground and round its corners, scaled by the record's
    /// assist strength.
    void ApplyAssist(VehicleBody& vehicle, const VehicleAiPose& pose, float push);

    // The controller's state.
    struct Carrot
    {
        float m_x = 0.0f;
        float m_z = 0.0f;
        float m_velocityX = 0.0f;
        float m_velocityZ = 0.0f;
        float m_speed = 0.0f;
        float m_heading = 0.0f;
        float m_forwardX = 0.0f;
        float m_forwardZ = 0.0f;
        float m_startHeading = 0.0f;
    };
    Carrot& GetCarrot() { return m_carrot; }
    NavCellList& GetLocalPathForDriving() { return m_local; }
    float GetTimeFactor() const { return m_timeFactor; }
    float GetProbeShift() const { return m_probeShift; }
    uint8_t GetForcedReverseStart() const { return m_follower ? m_follower->m_forceReverseStart : 0; }
    uint8_t GetForcedForwardStart() const { return m_follower ? m_follower->m_forceForwardStart : 0; }
    bool IsTurningAround() const { return m_turnAround != 0; }
    void SetSpeedCap(float cap) { m_speedCap = cap; }
    /// Test hooks: the resynchronisation byte, and the road path to fill by hand.
    void SetResynchronising(bool on) { m_resynchronising = on ? 1 : 0; }
    RoadRoutePlan& GetRoadPathForTest() { return m_road; }

private:
    bool ReadPose(VehicleAiPose& pose) const;
    VehicleAiAim Aim(const VehicleAiPose& pose) const;
    void UpdateCharacterKind(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim, bool plan,
                             bool follow, bool drive);
    void UpdateOwnCell(const VehicleAiPose& pose);
    RoadReplanRequest ReplanRequest(const VehicleAiPose& pose) const;
    /// The road planner takes this AI's avoid list, class mask and planning flags.
    void TellRoadPlanner(bool noSharpTurns, bool firstKindOnly);
    void FillTrafficRoute();
    /// Kind 1: the proxy moves along the road path without physics.
    void UpdateProxyKind(PoliceWaypoint& proxy, const VehicleAiPose& pose, bool plan, bool pulse);
    void SetCarrotFromProxy(const PoliceWaypoint& proxy);
    /// Kind 2: a flying police unit carried above the road path.
    void UpdateFlyingKind(PoliceUnit& unit, const VehicleAiPose& pose, bool plan);
    /// The goal and velocity for the unit along the road path; the heading turns toward its way.
    void FlyAlongRoad(const VehicleAiPose& pose, Vector4& position, Vector4& velocity);
    int32_t DetailLevel(const VehicleBody& vehicle) const;
    void ReleaseSearches();

    // Driving helpers.
    void StopControls(VehicleBody& vehicle);
    void Output(VehicleBody& vehicle, const VehicleControlRecord& controls);
    float ProbeShift(const VehicleAiPose& pose, float carrotDistance, float carrotBearing);
    // The carrot's steps.
    bool CloseInOnTarget(const VehicleAiPose& pose, const Vector4& targetPoint, float targetHeading, float targetSpeed,
                         const VehicleAiAim& aim);
    bool TurnCarrotTowardsItsCell(const VehicleAiPose& pose);
    bool FindCarrotGoal(const Vector4& targetPoint, float targetHeading, float targetSpeed, NavCell& goal);
    void EndCarrotAtPathEnd(const Vector4& targetPoint, float targetHeading, float targetSpeed);
    float CarrotSpeedLimit(const VehicleAiPose& pose, const Vector4& targetPoint, float targetHeading, float targetSpeed,
                           const VehicleAiAim& aim) const;
    // The driving step's steps.
    void EaseForcedStarts();
    void SeeCarrot(const VehicleAiPose& pose, VehicleAiDriveStep& step);
    void ChooseDriveAndSteer(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim,
                             VehicleAiDriveStep& step);
    void DriveForward(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim, VehicleAiDriveStep& step);
    void TurnAround(const VehicleAiPose& pose, VehicleAiDriveStep& step);
    bool HoldAtTarget(VehicleBody& vehicle, const VehicleAiPose& pose, const VehicleAiAim& aim, VehicleAiDriveStep& step);
    void UpdateArrival();
    void DetectStuck(const VehicleAiPose& pose, const VehicleAiAim& aim, float drive, float inverseMassCap);

    AiControlRecord* m_record = nullptr;
    VehicleAiShared m_shared;
    AiPursuitTargetRef* m_target = nullptr;
    VehicleAiGroup* m_group = nullptr;
    PursuitOrder m_order;
    std::array<AiTargetRef*, kAvoidCapacity> m_avoid{};
    uint32_t m_avoidCount = 0;
    std::array<bool, EWork_Count> m_lastWork{};
    std::array<uint32_t, EWork_Count> m_workCounts{};
    uint32_t m_planResets = 0;
    uint32_t m_routeResets = 0;
    bool m_hasOrder = false;

    float m_inverseMass = kLightInverseMass;
    float m_timeFactor = 0.0f;
    bool m_drivingEnabled = true;
    float m_bestDistance = 999999.0f;
    int32_t m_arrival = 0;
    NavCell m_ownCell;
    int32_t m_slotHint = -1;
    bool m_trailFollowing = false;
    bool m_trailStarted = false;
    uint8_t m_trailId = NavCell::kNoTrail;
    uint32_t m_trailIndex = 0;
    uint32_t m_brakePulse = 0;
    float m_previousSteer = 0.0f;
    uint8_t m_turnAround = 0;
    uint32_t m_turnAroundCount = 0;
    float m_pushSum = 0.0f;
    uint32_t m_pushCount = 0;
    float m_referenceSpeed = 0.0f;
    bool m_escapeForward = false;
    bool m_escapeBackward = false;
    uint8_t m_resyncCountdown = kResyncCountdown;
    uint8_t m_newOrder = 1;
    bool m_negotiator = false;
    bool m_far = false;

    RoadRoutePlan m_road;
    // The flying kind: the guide point on the way to the road, the speed and commanded heading.
    Vector4 m_flightGuide{0.0f, 0.0f, 0.0f, 1.0f};
    float m_flightSpeed = 0.0f;
    float m_flightHeading = 0.0f;
    bool m_flightStarted = false;
    std::optional<GoalPlanner> m_goalPlanner;
    std::optional<PathFollower> m_follower;
    NavCellList m_goals;
    NavCellList m_local;
    std::array<RoadAvoidTarget, kAvoidCapacity> m_roadAvoid{};

    Carrot m_carrot;
    float m_speedCap = 100.0f;
    uint8_t m_resynchronising = 1;
    uint32_t m_carrotIdle = 0;
    bool m_closePursuit = false;
    float m_drift = 0.0f;
    float m_probeShift = 0.0f;
    float m_probeDistance = 0.0f;
    VehicleControlRecord m_lastControls{};
};
