#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class RoadNetwork;
class RoadSection;
class RoadLane;

/// A place a police vehicle may come into the world: on the nearest lane where a street crosses
/// the circle round the viewer, facing inward, and how close it lies to where the target heads.
struct PoliceSpawnPoint
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    /// Unit direction in the ground plane along the street, into the circle.
    Vector4 m_inward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_heading = 0.0f;
    /// Squared distance to the point ahead of the target: smaller is better.
    float m_score = 0.0f;
    const RoadSection* m_section = nullptr;
    const RoadLane* m_lane = nullptr;
};

/// Police spawn points: the crossings of the streets with the circle of the detail radius round
/// the main viewer, those agreeing with the viewer's movement, best first.
namespace PoliceDispatchSpawnPoints
{
inline constexpr uint32_t kMaxCrossings = 64;
inline constexpr float kCircleRadius = 200.0f;
/// How far ahead of the target the spawn points are measured from.
inline constexpr float kTargetLead = 100.0f;
/// The sweep a spawn point must be clear of: 10 m/s for 1 s, radius 3 m, 2 m of height.
inline constexpr float kSweepSpeed = 10.0f;
inline constexpr float kSweepRadius = 3.0f;
inline constexpr float kSweepHeight = 2.0f;
inline constexpr float kSweepTime = 1.0f;

/// The point 100 m ahead of a target at `position` moving along `forward`.
Vector4 AheadOfTarget(const Vector4& position, const Vector4& forward);

/// Fills `out` with up to `capacity` points, best first; answers how many.
uint32_t Gather(const RoadNetwork& roads, const Vector4& viewer, float velocityX, float velocityZ,
                const Vector4& aheadPoint, PoliceSpawnPoint* out, uint32_t capacity);

/// Nobody (player, people, vehicles) is in the way of a vehicle starting there; true without a
/// hazard registry.
bool IsClear(const PoliceSpawnPoint& point);
} // namespace PoliceDispatchSpawnPoints
