#pragma once

#include "ai/pursuit/navigation/PathSearch.h"
#include "ai/pursuit/navigation/RoadPlanner.h"
#include "ai/pursuit/navigation/RoadSpan.h"

#include <cstdint>

/// What a vehicle AI's planning step knows about itself and its target.
struct RoadReplanRequest
{
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_speed = 0.0f;
    Vector4 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasTarget = false;
    /// Keep to the nearest lane and its direction (following traffic).
    bool m_laneMode = false;
    /// Choose the start direction by the vehicle's facing above 15 m/s.
    bool m_facing = false;
    /// Start from a window about the vehicle (its goal list is empty).
    bool m_freshStart = false;
    bool m_noSharpTurns = false;
    bool m_firstKindOnly = false;
    /// Every road is excluded: drive straight for the target's section.
    bool m_allRoadsExcluded = false;
};

/// A vehicle AI's road path: at most 200 spans from where the vehicle is to its target, or an
/// endless random continuation without one, with the road search that finds it.
class RoadRoutePlan
{
public:
    static constexpr uint32_t kMaxSpans = 200;
    static constexpr uint32_t kExpansionsPerStep = 100;
    using Search = PathSearch<RoadSpan, RoadPlanner>;

    void Bind(RoadPlanner* planner, SearchNodePool<RoadSpan>* pool);

    /// Plans toward the target, or sets up wandering without one; raises the search request unless
    /// the path was made (or kept) at once.
    void Replan(const RoadReplanRequest& request);
    /// Without a target: two starting spans on the vehicle's section when the path is empty, else
    /// drops the spans already passed.
    void PlanWander(const RoadReplanRequest& request);
    /// Carries out a raised request; false when a wandering path came out empty.
    bool UpdateRoute(const RoadReplanRequest& request);

    uint32_t GetCount() const { return m_count; }
    const RoadSpan& GetSpan(uint32_t n) const { return m_spans[n]; }
    RoadSpan& GetSpan(uint32_t n) { return m_spans[n]; }
    uint32_t GetCursor() const { return m_cursor; }
    void SetCursor(uint32_t cursor) { m_cursor = cursor < m_count ? cursor : (m_count > 0 ? m_count - 1 : 0); }
    bool IsRequestRaised() const { return m_request; }
    /// Appends a span (nothing when 200 are held).
    void Append(const RoadSpan& span);
    void Clear();
    /// Drops the spans before the cursor.
    void DropPassed();
    const RoadSpan& GetStart(uint32_t n) const { return m_starts[n]; }
    const RoadSpan& GetGoal(uint32_t n) const { return m_goals[n]; }
    Search& GetSearch() { return m_search; }

private:
    /// Where on its section the vehicle starts: the lane in lane mode, the parameter, the window.
    struct StartPlace
    {
        const RoadLane* m_lane = nullptr;
        uint32_t m_laneDirection = 2;
        float m_t = 0.0f;
        float m_low = 0.0f;
        float m_high = 1.0f;
    };
    static StartPlace PlaceStart(const RoadReplanRequest& request, const RoadSection& section,
                                 const RoadQueryResult& own);
    /// The start window about parameter t on the section; the whole section for a length of 0.
    static void Window(const RoadSection& section, float t, float q, bool freshStart, float& low, float& high);
    /// Which ways to start: 1 forward, 2 reversed, 3 both.
    static uint32_t StartWays(const RoadReplanRequest& request, const RoadSection& section, const StartPlace& place);
    void SetStarts(const RoadSection& section, const StartPlace& place, uint32_t ways);

    RoadPlanner* m_planner = nullptr;
    Search m_search;
    RoadSpan m_spans[kMaxSpans];
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;
    RoadSpan m_starts[2];
    RoadSpan m_goals[2];
    bool m_request = false;
};
