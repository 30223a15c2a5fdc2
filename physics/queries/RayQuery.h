#pragma once

#include "physics/collision/CollisionQuadtreeRay.h"

#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;
struct PhysicsWorld;
struct ScratchStack;

/// One segment to cast through the world.
struct RayDescriptor
{
    /// A body the ray does not see; may be null.
    PhysicsBody* m_ignoreBody;
    Vector4 m_origin;
    /// Unit direction.
    Vector4 m_direction;
    float m_length;
    /// A body is a candidate only when (its flags AND the mask) is non-zero. kRayRefineGround asks the
    /// ground march to refine its crossing.
    uint32_t m_flagMask;
};

/// Mask bit that asks the ground march to refine its crossing by halving.
inline constexpr uint32_t kRayRefineGround = 0x8000;
/// A mask whose low 16 bits are this keeps the march's last sample instead of sampling the hit point.
inline constexpr uint32_t kRayKeepMarchSampleMask = 2;

/// The nearest hit of a ray (the same record the quadtree ray walks fill).
using RayCastResult = QuadtreeRayResult;

/// Answers of the ground ray test: whether the ground ended the ray.
enum EGroundRayAnswer : int32_t
{
    EGroundRayAnswer_NotTested = 0,
    EGroundRayAnswer_NoHit = 1,
    EGroundRayAnswer_Hit = 2,
};

/// Puts a result in its no-hit state for a ray of `length`.
void ResetRayCastResult(RayCastResult& result, float length);

/// The ground part of a ray cast alone: nothing without the world's ground hook.
int32_t CastRayAgainstGround(const PhysicsWorld& world, const RayDescriptor& ray, RayCastResult& result,
                             int32_t steps, float radius, int32_t refinements);

/// The segment's box: per axis the smaller and larger of origin and its end.
void GetSegmentBox(const RayDescriptor& ray, Vector4& boxMin, Vector4& boxMax);

/// Casts the ray against one candidate body (registered body or static-item body) and keeps a nearer
/// hit in `result` by the pass-through rule. `staticItem` names the item's entry for a static item.
void CastRayAgainstBody(const PhysicsWorld& world, const RayDescriptor& ray, float radius, PhysicsBody& candidate,
                        const void* staticItem, RayCastResult& result);
