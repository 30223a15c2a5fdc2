#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// A ray straight down into the world: how far it gets before it hits something.
class GroundRayQuery
{
public:
    virtual ~GroundRayQuery() = default;

    /// The distance to the first hit below the origin within `length` (the length itself when
    /// nothing is hit; 0 or less when the origin lies inside geometry).
    virtual float CastDown(const Vector4& origin, float length, uint16_t collisionMask) = 0;
};

/// The ray query of the current physics world. Without a physics world nothing is hit.
class PhysicsGroundRayQuery final : public GroundRayQuery
{
public:
    float CastDown(const Vector4& origin, float length, uint16_t collisionMask) override;
};

/// Finds the ground under a target, one ray a call: a ray from the start straight down, 400 long.
/// From inside geometry the start climbs 0.3 and the next call tries again; a hit puts the target
/// on the ground under the start; with nothing hit the target keeps its height.
class GroundProbe
{
public:
    static constexpr float kRayLength = 400.0f;           ///< metres
    static constexpr float kClimbStep = 0.3f;             ///< metres a call from inside geometry
    static constexpr uint16_t kCollisionMask = 0x1ff;

    /// Starts probing from the point.
    void Start(const Vector4& start) { m_start = start; }
    /// One probe; true when the target is settled (its height set, or kept).
    bool Step(GroundRayQuery& query, Vector4& target);

    const Vector4& GetStart() const { return m_start; }

private:
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The query the game's probes use: the physics world's unless a test installed another.
GroundRayQuery& GetGroundRayQuery();
/// Installs a query (null: the physics world's again).
void InstallGroundRayQuery(GroundRayQuery* query);
