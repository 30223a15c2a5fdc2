/*
 * Filters the pairs the broadphase yields down to those that reach the contact step, and runs the
 * ground step over the active bodies. Null bodies and links of one articulation drop out first.
 * Bounding boxes are compared next, and a pair found apart gets a skip counter instead of a
 * contact test. Only overlapping pairs are looked up in the world's group table, whose answer also
 * sets the last argument of the contact step.
 */
#include "physics/collision/CollisionPass.h"

#include "physics/dynamics/ArticulationLink.h"
#include "physics/world/BodyPool.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/collision/PairItem.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
bool BoxesOverlap(const PhysicsBody& a, const PhysicsBody& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a.m_aabbMin[axis] > b.m_aabbMax[axis] || b.m_aabbMin[axis] > a.m_aabbMax[axis])
            return false;
    }
    return true;
}

bool SameArticulation(const PhysicsBody& a, const PhysicsBody& b)
{
    return a.IsDynamic() && b.IsDynamic() && a.m_link != nullptr && b.m_link != nullptr
           && a.m_link->m_articulation == b.m_link->m_articulation;
}

/// Largest value a 16-bit skip counter holds.
constexpr float kMaximumSkip = 65535.0f;
} // namespace

uint16_t SkipCounterFor(const PairItem& item, const PhysicsBody& a, const PhysicsBody& b, float fixedStep)
{
    const Vector4& velocity = a.GetLinearVelocity();
    // The negated comparisons make a NaN speed or step give 0 as well, and keep a zero step out of
    // the division below.
    if (!item.IsStaticItem() || !(velocity.Dot3(velocity) < kSkipSpeedLimit * kSkipSpeedLimit) || !(fixedStep > 0.0f))
        return 0;
    float separation = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The lower minimum tells which box comes first on this axis. Overlap gives a negative
        // gap, which the starting 0 outweighs, so the result is the widest single-axis gap. With a
        // gap of 2 and a step of 0.01, the limit speed covers 0.6 per sub-step and the counter
        // becomes 3.
        const float d = b.m_aabbMin[axis] - a.m_aabbMin[axis];
        const float gap = d > 0.0f ? b.m_aabbMin[axis] - a.m_aabbMax[axis] : a.m_aabbMin[axis] - b.m_aabbMax[axis];
        separation = std::max(separation, gap);
    }
    // Clamped so that a huge gap cannot wrap the 16-bit counter to a small one.
    return static_cast<uint16_t>(std::min(std::trunc(separation / (fixedStep * kSkipSpeedLimit)), kMaximumSkip));
}

void CollidePairs(PhysicsWorld& world, Broadphase& broadphase)
{
    for (PairItem* item = broadphase.FirstPair(); item != nullptr; item = broadphase.NextPair())
    {
        PhysicsBody* const a = item->m_first;
        PhysicsBody* const b = a != nullptr ? broadphase.GetItemBody(*item) : nullptr;
        if (a == nullptr || b == nullptr || SameArticulation(*a, *b))
            continue;
        if (!BoxesOverlap(*a, *b))
        {
            item->m_skipCounter = SkipCounterFor(*item, *a, *b, world.m_fixedStep);
            continue;
        }
        const int32_t mode = world.GetGroupPair(a->m_collisionGroup, b->m_collisionGroup);
        // This exit leaves the item's skip counter as it was.
        if (mode == PhysicsWorld::kGroupPairNever)
            continue;
        ProcessBodyPair(world, a, b, world.m_surfaceMaterialCallback, mode == PhysicsWorld::kGroupPairRespond);
    }
}

void CollideGround(PhysicsWorld& world)
{
    BodyPool& pool = *world.m_bodyPool;
    for (int32_t index = 0; index < pool.GetActiveCount(); ++index)
    {
        ProcessGroundContact(world, pool.GetActive(index), &world.m_staticBody, world.m_groundCallback,
                             world.m_surfaceMaterialCallback);
    }
}
