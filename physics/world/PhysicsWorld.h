#pragma once

#include "physics/collision/CollisionShape.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/collision/ShapeSet.h"
#include "physics/collision/WorldMatrixCache.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

struct ArticulationSystem;
struct BodyPool;
struct Broadphase;
struct CylinderQuery;
struct CylinderQueryResult;
struct CylinderRayProbe;
struct CylinderRayProbeResult;
struct PhysicsArena;
struct QuadtreeRayResult;
struct QueryContact;
struct RayDescriptor;
struct ScratchStack;

/// The physics world: one record at the start of the world's memory block (after the arena header),
/// with every table it uses carved from the same block. One world exists at a time, the current
/// world; engine functions that are not given a world use it.
struct PhysicsWorld
{
    /// Collision groups 0-15 index the group-pair table.
    static constexpr int32_t kGroupCount = 16;
    /// Group-pair values: never tested; tested with the full response. Any other non-zero value: the
    /// pair is tested and a contact only asks the decision hook.
    static constexpr int32_t kGroupPairNever = 0;
    static constexpr int32_t kGroupPairRespond = 2;
    /// m_passThroughSurface when no surface is see-through.
    static constexpr int32_t kNoPassThroughSurface = -1;
    /// The query probe's collision group and its cylinder's dimensions and bound radius.
    static constexpr int32_t kProbeCollisionGroup = 1;
    static constexpr float kProbeCylinderRadius = 1.0f;
    static constexpr float kProbeCylinderHalfHeight = 1.0f;
    static constexpr float kProbeCylinderBoundRadius = 1.5f;

    /// Gravity every new body copies; (0, -10, 0, 0) in the game.
    Vector4 m_gravity;
    /// The immovable world (kind static, id -1, state 140, no shape set): ground contacts resolve
    /// against it.
    PhysicsBody m_staticBody;
    /// Simulated seconds, raised by each sub-step.
    float m_totalTime;
    /// Sub-step length in seconds.
    float m_fixedStep;
    PhysicsArena* m_allocator;
    BodyPool* m_bodyPool;
    ArticulationSystem* m_articulations;
    ContactDecisionHook m_contactDecisionCallback;
    ContactNotificationHook m_contactCallback;
    Broadphase* m_broadphase;
    GroundHook m_groundCallback;
    SurfaceMaterialHook m_surfaceMaterialCallback;
    /// Surface that rays and contacts see through; kNoPassThroughSurface for none.
    int32_t m_passThroughSurface;
    /// [group of A][group of B]; symmetric (SetGroupPair writes both halves).
    int32_t m_groupPairs[kGroupCount][kGroupCount];
    WorldMatrixCache* m_matrixCache;
    /// The querying object of ray and cylinder queries: a body record of which only the part before
    /// the motion state is used (shape set m_cylinderShapeSet, group 1).
    PhysicsBody m_probe;
    /// Cylinder of radius 1 and half height 1 for cylinder queries.
    CollisionShape m_cylinderShape;
    /// One shape (m_cylinderShape), bound radius 1.5.
    ShapeSet m_cylinderShapeSet;

    // Creation and destruction.

    /// Bytes of a world block for these capacities: arena header, world record, matrix cache, body
    /// pool, broadphase and articulation system, each rounded up to 16.
    static size_t GetMemorySize(int32_t bodies, int32_t staticRegions, int32_t articulations,
                                int32_t linksPerArticulation, int32_t childrenPerLink);

    /// Builds a world in `block` (16-aligned, `size` bytes) and makes it the current world; 2 with
    /// `outWorld` set, or 1 with `outWorld` null when the block is too small or misaligned.
    static int32_t Create(void* block, size_t size, int32_t bodies, int32_t staticRegions, const Vector4& gravity,
                          float fixedStep, PhysicsWorld*& outWorld, int32_t articulations, int32_t linksPerArticulation,
                          int32_t childrenPerLink);

    /// Releases the articulation system, the body pool and the broadphase, clears the arena and the
    /// current-world and matrix-cache pointers. The block itself stays with its owner. Null does nothing.
    static void Shutdown(PhysicsWorld* world);

    /// The current world, null when none exists.
    static PhysicsWorld* GetCurrent();

    /// Advances the world by `dt` seconds in fixed sub-steps (defined with the step, WorldStep.cpp).
    void Step(float dt);

    // Rules and hooks.

    /// Stores the low byte of `value` at [a][b] and [b][a]. Groups are 0-15.
    void SetGroupPair(int32_t groupA, int32_t groupB, int32_t value);
    int32_t GetGroupPair(int32_t groupA, int32_t groupB) const { return m_groupPairs[groupA][groupB]; }
    void SetContactDecisionCallback(ContactDecisionHook hook) { m_contactDecisionCallback = hook; }
    ContactDecisionHook GetContactDecisionCallback() const { return m_contactDecisionCallback; }
    void SetContactCallback(ContactNotificationHook hook) { m_contactCallback = hook; }
    ContactNotificationHook GetContactCallback() const { return m_contactCallback; }
    void SetGroundCallback(GroundHook hook) { m_groundCallback = hook; }
    GroundHook GetGroundCallback() const { return m_groundCallback; }
    void SetSurfaceMaterialCallback(SurfaceMaterialHook hook) { m_surfaceMaterialCallback = hook; }
    SurfaceMaterialHook GetSurfaceMaterialCallback() const { return m_surfaceMaterialCallback; }
    void SetPassThroughSurface(int32_t surface) { m_passThroughSurface = surface; }

    /// While no body is registered: free bodies and free articulations sorted by address, broadphase
    /// entries re-chained in array order, so that a restarted level hands them out in the same order.
    void ResetAllocationOrder();

    // Bodies.

    /// A new awake dynamic body at `position` with `orientation`, registered in the broadphase: 2 with
    /// `outBody`, or 1 with `outBody` null when the pool is full.
    int32_t AddBody(ShapeSet* shapeSet, const Vector4& position, const Quaternion& orientation, PhysicsBody*& outBody);

    /// Unregisters the body (and its forced pairs); a dynamic body returns to the pool. Null does nothing.
    void RemoveBody(PhysicsBody* body);

    /// 2 when the pool has a free record, else 1.
    int32_t HasFreeBody() const;

    /// A radial impulse for every active body in the next sub-step.
    void SetPendingBlast(const Vector4& centre, float radius, float strength);

    // Queries (physics/queries/RayQuery.h, CylinderQuery.h for the records). Main thread only, one at a time:
    // they share the probe, its cylinder and the broadphase iterator.

    /// Where a segment first hits a body, a static item or the ground. With `cache1` the candidates come
    /// through the broadphase query and the caller's candidate caches; without, every static region's
    /// quadtree and every registered body near the segment are walked. Then the ground test runs
    /// (marching in `groundSteps` parts, refining at most `groundRefinements` times). Returns the ground
    /// test's answer; the hit is in `result` (a RayCastResult).
    int32_t RayCast(const RayDescriptor& ray, QuadtreeRayResult& result, int32_t groundSteps, float radius,
                    ScratchStack* cache1, ScratchStack* cache2, int32_t groundRefinements);

    /// Several segments in one candidate pass (wheel probes). With `body`, the candidates are its own
    /// broadphase cache while that is current; without, the uncached walk serves every segment. The
    /// ground test then runs for each segment with radius 0.
    void RayCastMany(const RayDescriptor* rays, QuadtreeRayResult* results, int32_t count, int32_t groundSteps,
                     PhysicsBody* body, float radius, int32_t groundRefinements);

    /// Whether an upright cylinder at `position` touches a body, a static item or the ground: 1 with the
    /// deepest touch (the first one found, without `keepSearching`) in `out`, else 0. The pass-through
    /// surface is never touched.
    int32_t TestCylinder(const Vector4& position, float height, float radius, QueryContact& out, bool keepSearching,
                         uint32_t flags, ScratchStack* cache1, ScratchStack* cache2);

    /// Every touch of an upright cylinder, up to the query's maximum, the ground's last.
    void TestCylinderCached(const CylinderQuery& query, CylinderQueryResult& out, ScratchStack* cache1,
                            ScratchStack* cache2);

    /// The character probe: cylinder touches (the deepest per candidate when the maximum is 1, else
    /// every touch) and the ray's nearest hit from one candidate pass, then the ground for both.
    void ProbeCylinderAndRay(const CylinderRayProbe& probe, CylinderRayProbeResult& out, ScratchStack* cache1,
                             ScratchStack* cache2);

    /// What a shape placed by `worldMatrix` overlaps: the deepest touch with each body or static item
    /// (those in `exclude` left out), then the ground's touch last, up to `maximum`. Answers the number
    /// of contacts written.
    int32_t TestShapeOverlap(const Matrix44& worldMatrix, PhysicsBody* const* exclude, int32_t excludeCount,
                             const CollisionShape& shape, QueryContact* contacts, int32_t maximum);

    /// TestShapeOverlap with a box of the given half extents (identity local matrix, surface 0).
    int32_t TestBoxOverlap(const Matrix44& worldMatrix, PhysicsBody* const* exclude, int32_t excludeCount,
                           const Vector4& halfExtents, QueryContact* contacts, int32_t maximum);

    // Static-item matrices (through the current world's cache).

    /// The item's world matrix; null when no world exists.
    static const Matrix44* GetCachedItemMatrix(const void* item);
    /// Start of a drawn frame: every cached matrix must be claimed again.
    static void ResetMatrixCacheValidity();
    /// Forgets every cached item (physics data released).
    static void ClearMatrixCache();
    /// Installs the static world's decoder of item placements in the current world's cache.
    static void SetItemMatrixFunction(ItemMatrixFunction function);
};
