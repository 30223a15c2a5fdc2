#pragma once

#include "ai/population/roads/RoadRoute.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class NearbyRoadSections;
class TrafficAgent;

/// Keeps one driving traffic agent on the road network: its route ahead (extended at every lane
/// end and junction, dropped behind), where along it the agent is, the indicators before turns
/// and lane changes, and the horn when stuck. The scheduler holds and drives these.
class TrafficRouteFollower
{
public:
    /// Metres of route kept ahead of the agent.
    static constexpr float kRouteAhead = 30.0f;
    /// Steps between re-projections of a virtual agent.
    static constexpr int32_t kAdvanceSteps = 5;
    /// Beyond this distance (metres) or heading away by more than the cosine, the agent is off route.
    static constexpr float kOffRouteDistance = 16.0f;
    static constexpr float kOnRouteCosine = 0.75f;
    /// Turns nearer than this (metres) flash the indicators, at this rhythm (seconds).
    static constexpr float kIndicatorReach = 100.0f;
    static constexpr float kBlinkPeriod = 0.3f;
    static constexpr uint32_t kMaxChoices = 16;
    /// A live vehicle's ground normal turns by this much per step while it differs from the road's
    /// up direction by more than the settled square.
    static constexpr float kNormalStep = 0.0025f;
    static constexpr float kNormalSettled = 6.25e-6f;

    void InitOnLane(TrafficAgent& agent, const RoadLane& lane, bool forward, bool onRoute, bool hornEnabled,
                    bool laneChangesAllowed);
    void InitOnRoute(TrafficAgent& agent, const RoadRoute& route, bool onRoute, bool hornEnabled,
                     bool laneChangesAllowed);
    /// Every world step: re-projects the agent now and then and turns the ground normal.
    void Advance();
    /// Keeps at least 30 m of route ahead, then drops the pieces left behind.
    void ExtendRoute(const NearbyRoadSections* sections);
    /// A lane change: the route becomes the lane alone.
    void RebuildRoute(const RoadLane& lane, bool reversed);
    /// Projects the agent onto the route and refreshes the parameter and frame.
    void SyncToAgentPosition();
    void DropFirstPiece();
    void UpdateIndicators(float timeStep);
    void UpdateHorn(float timeStep, bool obstacle, bool near);
    float GetHornValue() const { return m_hornEnabled != 0 && m_hornOn != 0 ? 1.0f : 0.0f; }

    TrafficAgent* GetAgent() const { return m_agent; }
    RoadRoute& GetRoute() { return m_route; }
    const RoadRoute& GetRoute() const { return m_route; }
    float GetParameter() const { return m_t; }
    void SetParameter(float t);
    /// The route's length and the distance covered along it.
    float GetRouteLength() const { return m_route.GetLength(); }
    const RoadFrame& GetFrame() const { return m_frame; }
    float GetDistanceToRoute() const { return m_distanceToRoute; }
    const Vector4& GetGroundNormal() const { return m_groundNormal; }
    /// The lane at the route's front: the first lane piece's, or the first turn's target lane.
    const RoadLane* GetCurrentLane() const;

    const RoadLane* m_laneReference = nullptr;
    uint8_t m_hornEnabled = 0;
    uint8_t m_hornOn = 0;
    float m_hornTimer = 0.0f;
    float m_hornStuckTime = 0.0f;
    uint8_t m_onRoute = 1;
    float m_blinkTime = 0.0f;
    uint8_t m_blinkOn = 0;
    float m_laneChangeCooldown = 0.0f;
    float m_indicatorTimer = 0.0f;
    int32_t m_indicatorSide = 0;
    uint8_t m_routeRebuilt = 0;
    float m_speedFactor = 1.0f;
    int32_t m_advanceCountdown = kAdvanceSteps;
    float m_lateralOffset = 0.0f;
    int32_t m_laneChangeRequest = 0;
    uint8_t m_laneChangesAllowed = 1;

private:
    void Begin(TrafficAgent& agent, bool onRoute, bool hornEnabled, bool laneChangesAllowed);
    /// Projects the agent onto the route: parameter, distance and closest point, and the frame.
    void Project();
    void StoreParameterInSnapshot();
    /// After an append that changed the length from `before`, keeps the agent's place.
    void Rescale(float before);
    /// The end lane and direction of the route; false when it holds no lane.
    bool GetEndLane(const RoadLane*& lane, bool& reversed) const;

    TrafficAgent* m_agent = nullptr;
    RoadRoute m_route;
    float m_t = 0.0f;
    uint32_t m_reprojectCount = 2;
    float m_distanceToRoute = 0.0f;
    Vector4 m_closestPoint{0.0f, 0.0f, 0.0f, 1.0f};
    RoadFrame m_frame;
    Vector4 m_groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
};
