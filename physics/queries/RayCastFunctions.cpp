/*
 * Reduces PhysicsWorld::RayCast to a single distance or body. Both functions take the current
 * world, build a descriptor and pass null caches, which makes RayCast walk the regions and bodies
 * directly before it tries the ground.
 */
#include "physics/queries/RayCastFunctions.h"

#include "physics/world/PhysicsWorld.h"
#include "physics/queries/RayQuery.h"

namespace
{
/// Refinements of the ground crossing these convenience casts allow.
constexpr int32_t kGroundRefinements = 4;
/// Length of the upward probe in metres.
constexpr float kProbeLength = 1.0f;

RayDescriptor MakeDescriptor(const Vector4& origin, const Vector4& direction, float length, PhysicsBody* ignoreBody,
                             uint16_t collisionMask)
{
    // The direction is not normalised here; distances are multiples of it, so it should have unit
    // length.
    return RayDescriptor{ignoreBody, Vector4(origin.x, origin.y, origin.z, 0.0f),
                         Vector4(direction.x, direction.y, direction.z, 0.0f), length,
                         static_cast<uint32_t>(collisionMask)};
}
} // namespace

float RayCastDistance(const Vector4& origin, const Vector4& direction, float length, PhysicsBody* ignoreBody,
                      uint16_t collisionMask, int32_t groundSteps, float radius, int32_t stopAtPassThrough)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (length == 0.0f || world == nullptr)
        return 0.0f;
    const RayDescriptor ray = MakeDescriptor(origin, direction, length, ignoreBody, collisionMask);
    RayCastResult result{};
    world->RayCast(ray, result, groundSteps, radius, nullptr, nullptr, kGroundRefinements);
    // A ray that hits nothing keeps its full length as distance, so this applies then too: length
    // 10 with a pass-through surface at 5 gives 5.
    if (stopAtPassThrough == 1 && result.m_passThroughDistance >= 0.0f &&
        result.m_distance > result.m_passThroughDistance)
        return result.m_passThroughDistance;
    return result.m_distance;
}

PhysicsBody* ProbeUpwardRay(const Vector4& point, PhysicsBody* ignoreBody, uint16_t collisionMask,
                            int32_t groundSteps, float radius)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    if (world == nullptr)
        return nullptr;
    const RayDescriptor ray =
        MakeDescriptor(point, Vector4(0.0f, 1.0f, 0.0f, 0.0f), kProbeLength, ignoreBody, collisionMask);
    RayCastResult result{};
    world->RayCast(ray, result, groundSteps, radius, nullptr, nullptr, kGroundRefinements);
    // A miss leaves the distance at 1. Ground above the point also gives 0, but with a null body.
    return result.m_distance == 0.0f ? result.m_body : nullptr;
}
