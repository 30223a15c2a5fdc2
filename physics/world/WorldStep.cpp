#include "physics/world/PhysicsWorld.h"

#include "physics/dynamics/ArticulationSystem.h"
#include "physics/dynamics/Blast.h"
#include "physics/world/BodyPool.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/CollisionPass.h"
#include "physics/world/Integrator.h"
#include "physics/dynamics/MultibodySolver.h"
#include "physics/world/SleepRule.h"
#include "physics/world/WorldStep.h"

#include <cstdint>

namespace
{
/// Radius and strength of the pending blast once it has been consumed.
constexpr float kNoBlast = -1.0f;
/// Sub-step counts from this on cannot be counted in 32 bits: such a duration is not stepped.
constexpr float kUncountableSubSteps = 2147483648.0f;

/// Refreshes a body that woke up in this sub-step in the broadphase.
void ReactivateInBroadphase(PhysicsWorld& world, PhysicsBody& body)
{
    if (world.m_broadphase == nullptr || body.m_broadphaseEntry == nullptr)
        return;
    world.m_broadphase->RefreshEntry(&body);
    world.m_broadphase->ActivateEntry(&body);
}

/// One body's share of a sub-step; answers whether its transform and box are to be rebuilt.
bool StepBody(PhysicsWorld& world, PhysicsBody& body, float h)
{
    if (body.m_link != nullptr)
        return true; // moved by its articulation
    MotionState& motion = body.m_motion;
    switch (motion.m_state)
    {
    case EMotionState_Frozen:
    case EMotionState_Immovable:
        return false;
    case EMotionState_Asleep:
        WakeIfPartnerMoves(motion);
        if (motion.m_state != EMotionState_Asleep)
            ReactivateInBroadphase(world, body); // integrated from the next sub-step on
        return false;
    default:
        IntegrateMotion(motion, h);
        return true;
    }
}
} // namespace

int32_t CountSubSteps(float dt, float fixedStep)
{
    if (!(fixedStep > 0.0f))
        return 0;
    const float count = dt / fixedStep + 0.5f;
    if (!(count >= 1.0f) || count >= kUncountableSubSteps)
        return 0;
    return static_cast<int32_t>(count);
}

void IntegrateAndSolve(PhysicsWorld& world, float h)
{
    if (ArticulationSystem* const articulations = world.m_articulations)
    {
        for (int32_t index = 0; index < articulations->GetActiveCount(); ++index)
            StepArticulation(*articulations->GetActive(index), h);
    }

    BodyPool& pool = *world.m_bodyPool;
    // A pending blast pushes every active body once; the blast lasts one sub-step.
    if (pool.m_pendingBlast.m_radius > 0.0f)
    {
        const PendingBlast blast = pool.m_pendingBlast;
        for (int32_t index = 0; index < pool.GetActiveCount(); ++index)
        {
            PhysicsBody& body = *pool.GetActive(index);
            ApplyBlast(body.m_motion, body, blast.m_centre, blast.m_radius, blast.m_strength);
        }
    }
    pool.m_pendingBlast.m_radius = kNoBlast;
    pool.m_pendingBlast.m_strength = kNoBlast;

    for (int32_t index = 0; index < pool.GetActiveCount(); ++index)
    {
        PhysicsBody& body = *pool.GetActive(index);
        if (!StepBody(world, body, h))
            continue;
        body.RebuildTransform();
        body.UpdateBounds();
    }
}

void PhysicsWorld::Step(float dt)
{
    if (m_broadphase != nullptr)
        m_broadphase->ResetStaticItemValidity();
    const int32_t subSteps = CountSubSteps(dt, m_fixedStep);
    if (subSteps <= 0)
        return;
    const float h = dt / static_cast<float>(subSteps);
    for (int32_t subStep = 0; subStep < subSteps; ++subStep)
    {
        // Collision work of the sub-step comes before integration: the broadphase refresh, the pass
        // over its pairs, then the ground pass (only when both the ground hook and the surface
        // material hook are set).
        if (m_broadphase != nullptr)
        {
            m_broadphase->Refresh();
            CollidePairs(*this, *m_broadphase);
        }
        if (m_groundCallback != nullptr && m_surfaceMaterialCallback != nullptr)
            CollideGround(*this);
        IntegrateAndSolve(*this, h);
        m_totalTime += h;
    }
}
