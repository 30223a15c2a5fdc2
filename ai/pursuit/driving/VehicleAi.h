#pragma once

#include "ai/pursuit/driving/PursuitOrder.h"
#include "core/maths/Vector4.h"

#include <array>
#include <cstdint>

class AiControlRecord;
struct AiPursuitTargetRef;
struct AiTargetRef;
class NavGrid;
class RoadPlanner;
class TrailSet;
class VehicleAiGroup;
struct NavCell;
struct RoadSpan;
template <typename State, uint32_t N>
class SearchNodePool;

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

/// What drives one AI-controlled vehicle. This is its least form: it keeps its record, the shared
/// objects, the order and target it is given and the work the manager hands it each step; the
/// vehicle stands until the driving itself is built.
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

    virtual ~VehicleAi() = default;

    void Initialise(AiControlRecord* record, const VehicleAiShared& shared);
    void Update(bool plan, bool follow, bool proxy, bool drive);

    void SetOrder(const PursuitOrder& order);
    void SetTarget(AiPursuitTargetRef* target) { m_target = target; }
    AiPursuitTargetRef* GetTarget() const { return m_target; }
    void SetGroup(VehicleAiGroup* group) { m_group = group; }
    VehicleAiGroup* GetGroup() const { return m_group; }
    /// Leaves its group; with a reset it also forgets its plans and its target.
    void LeaveGroup(bool reset);
    void ClearPlans();
    void ClearRoute();
    void Halt() { m_active = false; }
    void Resume() { m_active = true; }
    void EnableDriving(bool enabled) { m_drivingEnabled = enabled; }
    /// 0 away from the order's slot, 1 at it (2 gave up).
    int32_t GetArrivalState() const { return m_arrival; }
    /// Where the AI stands towards its order's destination (0, 1 or 2), as the driving reports it.
    void SetArrivalState(int32_t state) { m_arrival = state; }
    Vector4 GetPosition() const;
    float GetSpeed() const { return 0.0f; }
    float GetHeading() const { return 0.0f; }
    void SetRouteSet(const Vector4* points, uint32_t count);
    bool AddAvoidTarget(AiTargetRef* target);
    void RemoveAvoidTarget(AiTargetRef* target);

    AiControlRecord* GetRecord() const { return m_record; }
    const VehicleAiShared& GetShared() const { return m_shared; }
    const PursuitOrder& GetOrder() const { return m_order; }
    bool HasOrder() const { return m_hasOrder; }
    bool IsActive() const { return m_active; }
    bool IsDrivingEnabled() const { return m_drivingEnabled; }
    /// The flags of the last update, and how often each was raised since the AI was made.
    const std::array<bool, EWork_Count>& GetLastWork() const { return m_lastWork; }
    uint32_t GetWorkCount(EWork work) const { return m_workCounts[work]; }
    uint32_t GetPlanResets() const { return m_planResets; }
    uint32_t GetRouteResets() const { return m_routeResets; }
    uint32_t GetAvoidCount() const { return m_avoidCount; }

private:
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
    int32_t m_arrival = 0;
    bool m_hasOrder = false;
    bool m_active = true;
    bool m_drivingEnabled = true;
};
