#pragma once

#include "ai/pursuit/navigation/NavCellList.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/ObstacleSet.h"
#include "core/maths/PositionedObject.h"

#include <cstdint>

/// What the following step knows of the vehicle and its target.
struct FollowStep
{
    NavCell m_vehicleCell;
    const PositionedObject* m_vehicle = nullptr;
    const PositionedObject* m_targetVehicle = nullptr;
    Vector4 m_carrot{0.0f, 0.0f, 0.0f, 1.0f};
    float m_carrotHeading = 0.0f;
    float m_carrotSpeed = 0.0f;
    /// The target point moved on by its velocity × 1/12 s.
    Vector4 m_predictedTarget{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_targetClass = NavCell::kAnyClass;
    float m_targetHeading = 0.0f;
    bool m_hasTarget = false;
    bool m_noSharpTurns = false;
    bool m_far = false;
};

/// Whether a registered character counts as an obstacle for a vehicle (the characters decide:
/// pedestrians on foot do, the vehicle's own occupants do not). Null: every character counts.
using ObstacleCharacterTest = bool (*)(const PositionedObject& character, const PositionedObject* ownVehicle);

/// A vehicle AI's local path keeper: the following search on the grid of estimate mode 1 from the
/// vehicle toward its current goal, keeping clear of the moving obstacles round it.
class PathFollower
{
public:
    using Search = PathSearch<NavCell, NavGrid>;
    static constexpr uint32_t kExpansionsPerUpdate = 21;
    static constexpr uint32_t kGatherCapacity = 64;

    PathFollower(NavGrid* grid, SearchNodePool<NavCell>* pool);

    /// Moves the goal cursor on and starts the following search; true when the goal moved (or
    /// there are no goals).
    bool Advance(const FollowStep& step, NavCellList& goals, NavCellList& local);
    /// Advances the following search and takes its path as the local path; true when one was made.
    bool UpdateLocalPath(NavCellList& local, const Vector4& vehiclePosition, uint8_t targetClass, float targetHeading,
                         bool hasTarget);
    /// Dead reckoning of the obstacles between following steps (1/120 s).
    void PredictObstacles();
    /// Rebuilds the obstacle set round the start point from the hazard registry.
    void GatherObstacles(const Vector4& start, uint8_t cellClass, const PositionedObject* vehicle,
                         const PositionedObject* targetVehicle, bool far);
    void LocateStarts(const Vector4& carrot, float heading, float speed, uint8_t cellClass);
    NavCell LocatePoint(const Vector4& point, uint8_t cellClass, float heading);

    /// The goal window's half sizes in 20 m across / 30 m ahead units.
    static float GoalWindow(bool noSharpTurns, bool far, float speed);
    /// Whether the goal lies in the window ahead of the carrot along the vehicle's forward axis.
    static bool IsGoalReached(const Vector4& carrot, const Vector4& forward, float goalX, float goalZ, float window);
    /// Straightness of a path of cells: replaces it by its last cell when its ends lie within √55 m.
    static void MeasureStraightness(NavCellList& local);

    static void SetCharacterTest(ObstacleCharacterTest test);

    ObstacleSet& GetObstacles() { return m_obstacles; }
    Search& GetSearch() { return m_search; }
    const NavCell& GetStart(uint32_t n) const { return m_starts[n]; }
    bool IsPending() const { return m_pending != 0; }

    uint8_t m_forceForwardStart = 0;
    uint8_t m_forceReverseStart = 0;

private:
    static ObstacleEntry EntryOf(const PositionedObject& object, uint8_t cellClass);

    NavGrid* m_grid = nullptr;
    Search m_search;
    NavCell m_starts[2];
    NavCell m_goal;
    int32_t m_slotHint = -1;
    ObstacleSet m_obstacles;
    uint8_t m_pending = 0;
};
