#pragma once

#include "ai/pursuit/navigation/NavCellList.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/RoadRoutePlan.h"
#include "core/maths/RandomGenerator.h"

#include <cstdint>

/// What goal placement knows of the vehicle's planning step.
struct GoalPlacement
{
    NavCell m_vehicleCell;
    Vector4 m_carrot{0.0f, 0.0f, 0.0f, 1.0f};
    float m_carrotHeading = 0.0f;
    float m_carrotSpeed = 0.0f;
    Vector4 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_targetClass = NavCell::kAnyClass;
    float m_targetHeading = 0.0f;
    bool m_hasTarget = false;
    bool m_far = false;
};

/// A vehicle AI's goal list keeper: goals every 15 m along the road path, and an avoidance search on
/// the grid of estimate mode 0 round static obstacles where the road path gives none.
class GoalPlanner
{
public:
    using Search = PathSearch<NavCell, NavGrid>;
    static constexpr float kNearGoalSquared = 1475.0f; ///< 38.4 m
    static constexpr float kGoalSpacing = 15.0f;
    static constexpr uint32_t kExpansionsPerUpdate = 51;

    GoalPlanner(NavGrid* grid, SearchNodePool<NavCell>* pool, uint32_t seed);

    /// Maintains the goal list on the vehicle's planning step.
    void PlaceGoals(const GoalPlacement& placement, RoadRoutePlan& road, NavCellList& goals);
    /// Advances the avoidance search and samples a found path into the goal list; every update.
    void RunGoalSearch(NavCellList& goals);
    /// The avoidance search's start cells about the carrot.
    void LocateStarts(const Vector4& carrot, float heading, float speed, uint8_t cellClass);

    /// Samples a path of `count` cells into goals: floor(count / 8) + 1 of them, the last on the
    /// path's final cell.
    static void SampleGoals(const NavCell* path, uint32_t count, NavCellList& goals);

    /// The point of a span at t where goals lie: on its lane, else on the section's last lane in the
    /// travel direction (or the other's), else on the centre line.
    static Vector4 GoalPoint(const RoadSpan& span, float t);

    Search& GetSearch() { return m_search; }
    const NavCell& GetStart(uint32_t n) const { return m_starts[n]; }
    const NavCell& GetGoal() const { return m_goal; }
    bool IsPending() const { return m_pending != 0; }

private:
    NavCell LocateGoal(const Vector4& point, uint8_t cellClass, float heading);
    void AppendGoalsAlong(const RoadSpan& span, float from, float to, bool atLeastOne, NavCellList& goals);
    void ApplyThirdsRule(const RoadRoutePlan& road, NavCellList& goals);
    void RestartSearch(const NavCellList& goals);

    NavGrid* m_grid = nullptr;
    Search m_search;
    NavCell m_starts[2];
    NavCell m_goal;
    int32_t m_slotHint = -1;
    RandomGenerator m_random;
    uint8_t m_pending = 0;
    ESearchState m_lastState = ESearchState_Idle;
};
