/*
 * Builds a physics world inside one memory block supplied by the caller, takes it apart again, and
 * adds and removes its bodies. Create puts an arena at the start of the block and carves the world
 * record, matrix cache, body pool, broadphase and articulation system from it in that order;
 * Shutdown releases the systems before it clears the arena. A body goes from the pool's free
 * records through AddBody into the broadphase, and RemoveBody takes it back. Two file-level
 * pointers hold the current world and its matrix cache, and the static matrix functions work
 * through the second.
 */
#include "physics/world/PhysicsWorld.h"

#include "core/app/application/DevReport.h"

#include "physics/world/BodyPool.h"
#include "physics/collision/Broadphase.h"
#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsResult.h"
#include "physics/dynamics/PhysicsWorldArticulations.h"

#include <cstring>
#include <new>

namespace
{
// Set together at the end of a successful Create and cleared together by Shutdown. Neither owns
// anything: both point into the caller's block.
PhysicsWorld* s_currentWorld = nullptr;
WorldMatrixCache* s_currentMatrixCache = nullptr;

/// Only the low byte of a group-pair value is kept.
constexpr int32_t kGroupPairValueMask = 0xFF;

bool IsGroup(int32_t group)
{
    return group >= 0 && group < PhysicsWorld::kGroupCount;
}

/// Cylinder, probe and group table of a new world.
void InitialiseQueryObjects(PhysicsWorld& world)
{
    for (int32_t a = 0; a < PhysicsWorld::kGroupCount; ++a)
    {
        for (int32_t b = 0; b < PhysicsWorld::kGroupCount; ++b)
        {
            world.m_groupPairs[a][b] = PhysicsWorld::kGroupPairRespond;
        }
    }
    CollisionShape& cylinder = world.m_cylinderShape;
    // Zeroing first means that only the fields with another start value need an assignment below.
    std::memset(static_cast<void*>(&cylinder), 0, sizeof(cylinder));
    cylinder.m_dimensions = {PhysicsWorld::kProbeCylinderRadius, PhysicsWorld::kProbeCylinderHalfHeight, 0.0f, 0.0f};
    cylinder.m_localMatrix = Matrix44::Identity();
    cylinder.m_kind = ECollisionShapeKind_Cylinder;
    // The cylinder and its entry are members of the same world, always within a 32-bit offset.
    static_cast<void>(world.m_cylinderShapeSet.Initialise(1, &cylinder, PhysicsWorld::kProbeCylinderBoundRadius, 0));

    PhysicsBody& probe = world.m_probe;
    std::memset(static_cast<void*>(&probe), 0, sizeof(probe));
    // The probe points at a sibling member, and the shape set was built from the address of
    // another, so a world record must stay where it was created.
    probe.m_shapeSet = &world.m_cylinderShapeSet;
    probe.m_transform = Matrix44::Identity();
    probe.m_collisionGroup = PhysicsWorld::kProbeCollisionGroup;
}
} // namespace

// Mirrors the allocations in Create term by term. A new allocation there needs its term here, or a
// block of this size runs out and Create fails.
size_t PhysicsWorld::GetMemorySize(int32_t bodies, int32_t staticRegions, int32_t articulations,
                                   int32_t linksPerArticulation, int32_t childrenPerLink)
{
    return PhysicsArena::GetHeaderSize() + PhysicsArena::RoundUp(sizeof(PhysicsWorld))
        + PhysicsArena::RoundUp(sizeof(WorldMatrixCache)) + BodyPool::GetMemorySize(bodies)
        + Broadphase::GetMemorySize(bodies, staticRegions)
        + GetArticulationSystemMemorySize(articulations, linksPerArticulation, childrenPerLink);
}

int32_t PhysicsWorld::Create(void* block, size_t size, int32_t bodies, int32_t staticRegions, const Vector4& gravity,
                             float fixedStep, PhysicsWorld*& outWorld, int32_t articulations,
                             int32_t linksPerArticulation, int32_t childrenPerLink)
{
    outWorld = nullptr;
    const size_t headerSize = PhysicsArena::GetHeaderSize();
    // The size test also keeps the subtraction below from wrapping round to a huge unsigned value.
    if (block == nullptr || reinterpret_cast<uintptr_t>(block) % PhysicsArena::kAlignment != 0 || size < headerSize)
    {
        return EPhysicsResult_Failure;
    }
    auto* const arena = new (block) PhysicsArena;
    arena->Initialise(static_cast<uint8_t*>(block) + headerSize, size - headerSize);

    PhysicsWorld* const world = arena->AllocateArray<PhysicsWorld>(1);
    // Each allocation is tried only if the one before it succeeded, so testing the last pointer
    // covers both. The three systems below are chained the same way.
    WorldMatrixCache* const cache = world == nullptr ? nullptr : arena->AllocateArray<WorldMatrixCache>(1);
    if (cache == nullptr)
    {
        arena->Clear();
        return EPhysicsResult_Failure;
    }
    cache->Initialise();

    world->m_allocator = arena;
    world->m_matrixCache = cache;
    world->m_totalTime = 0.0f;
    world->m_fixedStep = fixedStep;
    world->m_contactDecisionCallback = nullptr;
    world->m_contactCallback = nullptr;
    world->m_groundCallback = nullptr;
    world->m_surfaceMaterialCallback = nullptr;
    world->m_passThroughSurface = kNoPassThroughSurface;
    world->m_gravity = gravity;

    world->m_bodyPool = BodyPool::Create(*arena, bodies);
    world->m_broadphase = world->m_bodyPool == nullptr ? nullptr : Broadphase::Create(*arena, *world, bodies, staticRegions);
    world->m_articulations = world->m_broadphase == nullptr
        ? nullptr
        : CreateArticulationSystem(*arena, *world, articulations, linksPerArticulation, childrenPerLink);
    if (world->m_articulations == nullptr)
    {
        arena->Clear();
        return EPhysicsResult_Failure;
    }

    world->m_staticBody.InitialiseStatic(gravity);
    // The current-world pointers change only once every allocation has succeeded, so a failed
    // Create leaves them as they were.
    s_currentMatrixCache = cache;
    s_currentWorld = world;
    outWorld = world;
    InitialiseQueryObjects(*world);
    return EPhysicsResult_Success;
}

void PhysicsWorld::Shutdown(PhysicsWorld* world)
{
    if (world == nullptr)
    {
        return;
    }
    // The systems are released before the arena is cleared because their memory was carved from
    // it.
    ReleaseArticulationSystem(world->m_articulations);
    if (world->m_bodyPool != nullptr)
    {
        world->m_bodyPool->Release();
    }
    if (world->m_broadphase != nullptr)
    {
        world->m_broadphase->Release();
    }
    if (world->m_allocator != nullptr)
    {
        world->m_allocator->Clear();
    }
    // Shutting down a world that is no longer the current one must not disconnect the one that is.
    if (s_currentWorld == world)
    {
        s_currentWorld = nullptr;
        s_currentMatrixCache = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::GetCurrent()
{
    return s_currentWorld;
}

// Calls with a group outside 0-15 are ignored. The mask can change the meaning of a large value:
// 258 is stored as 2 (respond), and 256 as 0 (never tested).
void PhysicsWorld::SetGroupPair(int32_t groupA, int32_t groupB, int32_t value)
{
    if (!IsGroup(groupA) || !IsGroup(groupB))
    {
        return;
    }
    const int32_t stored = value & kGroupPairValueMask;
    m_groupPairs[groupA][groupB] = stored;
    m_groupPairs[groupB][groupA] = stored;
}

void PhysicsWorld::ResetAllocationOrder()
{
    m_bodyPool->SortFreeByAddress();
    SortFreeArticulationsByAddress(m_articulations);
    m_broadphase->ResetAllocationOrder();
}

int32_t PhysicsWorld::AddBody(ShapeSet* shapeSet, const Vector4& position, const Quaternion& orientation,
                              PhysicsBody*& outBody)
{
    outBody = nullptr;
    PhysicsBody* const body = m_bodyPool->TakeFree();
    if (body == nullptr)
    {
        return EPhysicsResult_Failure;
    }
    // The id is computed from the start position alone, so bodies added at the same point can
    // share one. It is assigned before the active bodies are sorted.
    body->m_id = PhysicsBody::HashPosition(position);
    m_bodyPool->SortActive();

    body->m_kind = EBodyKind_Dynamic;
    body->m_pool = m_bodyPool;
    body->m_link = nullptr;
    body->m_broadphaseEntry = nullptr;
    body->m_shapeSet = shapeSet;

    MotionState& motion = body->m_motion;
    // Pool records are reused, so a former occupant's motion must be wiped before the start values
    // go in.
    std::memset(static_cast<void*>(&motion), 0, sizeof(motion));
    motion.m_mass = 1.0f;
    motion.m_state = EMotionState_Awake;
    motion.m_gravity = m_gravity;
    // w is forced to 0, whatever the caller's vector holds.
    motion.m_position = {position.x, position.y, position.z, 0.0f};
    motion.m_orientation = orientation;
    motion.m_principalInertia = {1.0f, 1.0f, 1.0f, 0.0f};
    // Must follow the orientation and inertia assignments, since it refreshes data derived from
    // them.
    motion.RecomputeOrientationData();
    motion.ResetRestingRecord();

    body->m_ownerKind = 0;
    body->m_owner = nullptr;
    body->RebuildTransform();
    // A body without shapes keeps a point box at its position rather than a former occupant's box.
    body->m_aabbMin = motion.m_position;
    body->m_aabbMax = motion.m_position;
    body->UpdateBounds();
    body->m_collisionGroup = 0;
    body->m_flags = PhysicsBody::AdjustFlagsForShapeSet(kNewBodyFlags, shapeSet);

    // Registration comes last, when the bounds, group and flags of the new body are complete.
    m_broadphase->AddBody(body);
    outBody = body;
    return EPhysicsResult_Success;
}

void PhysicsWorld::RemoveBody(PhysicsBody* body)
{
    if (body == nullptr)
    {
        return;
    }
    // An articulation must not go on stepping a body that leaves the world.
    if (const int32_t loosened = TakeRemovedBodyOutOfArticulation(*body); loosened > 0)
        TAMSOL_DEV_REPORT("A body with %d articulated links below it was removed; its articulation was taken "
                          "apart and those links left as free bodies.\n",
                          int(loosened));
    m_broadphase->RemoveForcedPairs(body);
    m_broadphase->RemoveBody(body);
    if (body->IsDynamic() && body->m_pool != nullptr)
    {
        // Returning the record is the last step because the calls above still read the body; once
        // free, it can be handed out again by AddBody.
        body->m_pool->ReturnToFree(body);
    }
}

// Both answers are non-zero, so callers must compare with EPhysicsResult_Success instead of
// testing for truth.
int32_t PhysicsWorld::HasFreeBody() const
{
    return m_bodyPool->HasFree() ? EPhysicsResult_Success : EPhysicsResult_Failure;
}

// There is a single slot, so a second call before the blast is consumed replaces the first.
void PhysicsWorld::SetPendingBlast(const Vector4& centre, float radius, float strength)
{
    m_bodyPool->m_pendingBlast.m_centre = centre;
    m_bodyPool->m_pendingBlast.m_radius = radius;
    m_bodyPool->m_pendingBlast.m_strength = strength;
}

const Matrix44* PhysicsWorld::GetCachedItemMatrix(const void* item)
{
    return s_currentMatrixCache == nullptr ? nullptr : &s_currentMatrixCache->GetItemMatrix(item);
}

void PhysicsWorld::ResetMatrixCacheValidity()
{
    if (s_currentMatrixCache != nullptr)
    {
        s_currentMatrixCache->ResetValidity();
    }
}

void PhysicsWorld::ClearMatrixCache()
{
    if (s_currentMatrixCache != nullptr)
    {
        s_currentMatrixCache->Clear();
    }
}

// The function is stored in the current cache and not remembered here. Without a world the call
// has no effect, so it must come after Create.
void PhysicsWorld::SetItemMatrixFunction(ItemMatrixFunction function)
{
    if (s_currentMatrixCache != nullptr)
    {
        s_currentMatrixCache->m_itemMatrixFunction = function;
    }
}
