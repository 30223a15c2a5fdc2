#pragma once

#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/onfoot/OnFootSteering.h"
#include "core/maths/RandomGenerator.h"

#include <cmath>

/// What the steering behaviours share: the flat offset to a point, the random draws and the move
/// kind by distance.
namespace OnFootSteeringShared
{
inline constexpr float kTwoPiValue = 6.2831855f;

/// The horizontal offset from one point to another: its unit direction and length.
struct FlatOffset
{
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    float m_distance = 0.0f;
};

inline FlatOffset FlatOffsetTo(const Vector4& from, const Vector4& to)
{
    const DirectionAndLength made = MakeDirectionAndLength2D(to.Subtract(from));
    return FlatOffset{made.m_direction, std::sqrt(made.m_lengthSquared)};
}

/// random mod `spread`; 0 when the spread is not positive.
inline int32_t DrawBelow(int32_t spread, RandomGenerator& random)
{
    return spread > 0 ? static_cast<int32_t>(random.Next() % static_cast<uint32_t>(spread)) : 0;
}

/// base + random mod spread.
inline int32_t DrawCount(int32_t base, int32_t spread, RandomGenerator& random)
{
    return base + DrawBelow(spread, random);
}

/// A point at a random angle and a distance of 1 + spread · u round the centre.
inline Vector4 DrawGoalAround(const Vector4& centre, float spread, RandomGenerator& random)
{
    const float angle = random.NextUnitFloat() * kTwoPiValue;
    const float distance = 1.0f + spread * random.NextUnitFloat();
    return Vector4{centre.x + std::sin(angle) * distance, centre.y, centre.z + std::cos(angle) * distance, 1.0f};
}

/// A unit direction at a random angle within ±`halfAngle` of the given direction's heading.
inline Vector4 DrawSideDirection(const Vector4& direction, float halfAngle, RandomGenerator& random)
{
    const float angle = std::atan2(direction.x, direction.z) + (random.NextUnitFloat() * 2.0f - 1.0f) * halfAngle;
    return Vector4{std::sin(angle), 0.0f, std::cos(angle), 0.0f};
}

/// The wanderers' pace: running beyond 12, jogging beyond 6, else walking.
inline int32_t MoveKindForDistance(float distance)
{
    if (distance > 12.0f)
        return EFootMoveKind_Run;
    return distance > 6.0f ? EFootMoveKind_Jog : EFootMoveKind_Wander;
}
} // namespace OnFootSteeringShared
