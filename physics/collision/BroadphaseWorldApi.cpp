/*
 * Applies the game's changes to regions, blobs and forced pairs, and drops what was derived from
 * the old data. Adding or removing a region raises the geometry generation, which makes the
 * candidate caches refill; removing a region or changing a blob slot clears the keys of the
 * static-item bodies. The calls that take a world use its m_broadphase directly, so the broadphase
 * must exist first.
 */
#include "physics/collision/BroadphaseWorldApi.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/CandidateCacheGeneration.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/StaticItemBodyCache.h"
#include "physics/collision/StaticRegion.h"

namespace
{
/// A single-cell region's grid starts this many of its cells below its centre.
constexpr float kSingleCellGridCellsBelowCentre = 10.0f;

int32_t ToResult(bool success)
{
    return success ? EPhysicsResult_Success : EPhysicsResult_Failure;
}

/// Places the grid the region's kind of region aligns its cache rectangles to.
void SetRegionGrid(Broadphase& broadphase, const StaticRegionDescription& description)
{
    const float cellSize = description.m_cellSize;
    if (description.m_cellsPerSide != 1)
    {
        // Starts one cell outside the lower edge of a square region centred on the origin: 64
        // cells of size 8 give -(8 * 64 / 2) - 8 = -264.
        const float origin = -(cellSize * static_cast<float>(description.m_cellsPerSide) / 2.0f) - cellSize;
        broadphase.m_normalGrid = {origin, origin, cellSize};
    }
    else if (description.IsSingleCell())
    {
        // With a centre at x = 100 and cells of size 4, the grid starts at 100 - 40 = 60. The
        // latest region of each kind decides its grid; removing a region does not put the earlier
        // grid back.
        const float offset = kSingleCellGridCellsBelowCentre * cellSize;
        broadphase.m_singleCellGrid = {description.m_centreX - offset, description.m_centreZ - offset, cellSize};
    }
}

/// Static-item bodies remember shape sets and item addresses: neither may outlive its data.
void ForgetStaticItemBodies(Broadphase& broadphase)
{
    broadphase.m_staticItemBodies->ClearKeys();
}
} // namespace

int32_t AddForcedPair(PhysicsWorld& world, PhysicsBody* a, PhysicsBody* b)
{
    return ToResult(world.m_broadphase->m_forcedPairs.Add(a, b));
}

int32_t AddStaticRegion(PhysicsWorld& world, const DataBounds& data, const StaticInstanceTable& instances)
{
    Broadphase& broadphase = *world.m_broadphase;
    for (int32_t index = 0; index < broadphase.m_regionCount; ++index)
    {
        StaticRegion& region = broadphase.m_regions[index];
        if (region.IsPresent())
            continue;
        const StaticRegionOwner owner{&broadphase, &world, broadphase.m_blobSlots.m_slots};
        // A refused region ends the call at once: no other slot is tried, and neither grid nor
        // generation changes.
        if (region.Initialise(owner, data, instances) != EQuadtreeCheck_Sound)
            return EPhysicsResult_Failure;
        SetRegionGrid(broadphase, *region.m_description);
        RaiseCollisionGeometryGeneration();
        return EPhysicsResult_Success;
    }
    return EPhysicsResult_Failure;
}

int32_t RemoveStaticRegion(PhysicsWorld& world, const void* key)
{
    Broadphase& broadphase = *world.m_broadphase;
    for (int32_t index = 0; index < broadphase.m_regionCount; ++index)
    {
        StaticRegion& region = broadphase.m_regions[index];
        // Only the first match goes, so a description added twice has to be removed twice.
        if (!region.IsPresent() || region.GetKey() != key)
            continue;
        region.Release();
        // Items found this sub-step may name the region's data.
        broadphase.m_itemCount = 0;
        ForgetStaticItemBodies(broadphase);
        // Caches filled earlier may still hold the region's items; the raised generation makes
        // them refill before use.
        RaiseCollisionGeometryGeneration();
        return EPhysicsResult_Success;
    }
    return EPhysicsResult_Failure;
}

int32_t RegisterDataBlob(PhysicsWorld& world, PhysicsDataBlob* blob, uint32_t slot)
{
    Broadphase& broadphase = *world.m_broadphase;
    if (!broadphase.m_blobSlots.Register(blob, slot))
        return EPhysicsResult_Failure;
    // The slot may have held other shape sets under the same ids, so nothing remembered from them
    // may be reused.
    ForgetStaticItemBodies(broadphase);
    return EPhysicsResult_Success;
}

int32_t UnregisterDataBlob(PhysicsWorld& world, uint32_t slot)
{
    Broadphase& broadphase = *world.m_broadphase;
    if (!broadphase.m_blobSlots.Unregister(slot))
        return EPhysicsResult_Failure;
    ForgetStaticItemBodies(broadphase);
    return EPhysicsResult_Success;
}

void BumpGeometryGeneration()
{
    RaiseCollisionGeometryGeneration();
}

void RefreshBroadphaseEndpoints(PhysicsWorld& world)
{
    world.m_broadphase->RefreshEndpoints();
}
