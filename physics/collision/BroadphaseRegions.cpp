/*
 * Connects static regions to the candidate search: it hands the regions and grids to the caches,
 * appends region items that meet a box to the shared item buffer, and later turns an item back
 * into a body or an instance entry. Items can point into region data, so both lookups check that a
 * static item's region is still present before they use it.
 */
#include "physics/collision/Broadphase.h"

#include "physics/collision/CollisionQuadtreeGather.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/StaticItemBodyCache.h"
#include "physics/collision/StaticRegion.h"

namespace
{
/// Groups whose pairing with a body's group decides whether static items are looked up for it: the
/// static world's ranged instances and the props.
constexpr int32_t kStaticWorldGroup = 0;
constexpr int32_t kPropGroup = 3;

bool IsGroup(int32_t group)
{
    // Keeps the group-pair lookup inside the range of known groups; a negative group fails too.
    return group >= 0 && group < PhysicsWorld::kGroupCount;
}
} // namespace

StaticRegionSet Broadphase::GetRegionSet() const
{
    return StaticRegionSet{m_regions, m_regionCount, m_normalGrid, m_singleCellGrid, m_world};
}

bool Broadphase::MayQueryRegions(const PhysicsBody* body) const
{
    if (body == nullptr || body->m_shapeSet == nullptr || !IsGroup(body->m_collisionGroup))
        return false;
    const int32_t group = body->m_collisionGroup;
    return m_world->GetGroupPair(group, kStaticWorldGroup) != PhysicsWorld::kGroupPairNever
        || m_world->GetGroupPair(group, kPropGroup) != PhysicsWorld::kGroupPairNever;
}

void Broadphase::QueryRegionsDirect(PhysicsBody* body, uint32_t flags, const Vector4& boxMin, const Vector4& boxMax,
                                    bool singleCellOnly)
{
    // A null body means a query without a group filter, although MayQueryRegions itself answers
    // false for null.
    if (body != nullptr && !MayQueryRegions(body))
        return;
    // Only x and z limit the search. The mask drops the body bit: flags of 0x7 become 0x3.
    const QuadtreeBoxQuery query{body, boxMin.x, boxMin.z, boxMax.x, boxMax.z, flags & EBroadphaseQueryFlag_StaticItems};
    for (int32_t index = 0; index < m_regionCount; ++index)
    {
        const StaticRegion& region = m_regions[index];
        if (region.IsPresent() && (!singleCellOnly || region.IsSingleCell()))
            GatherStaticCandidates(region, CollisionQuadtree::kRootNode, query, m_itemBuffer, m_itemCount,
                                   kItemBufferCapacity);
    }
}

PhysicsBody* Broadphase::GetItemBody(const PairItem& item)
{
    if (!item.IsStaticItem())
        return static_cast<PhysicsBody*>(const_cast<void*>(item.m_second));
    const StaticRegion* const region = item.m_region;
    if (region == nullptr || !region->IsPresent())
        return nullptr;
    return m_staticItemBodies->GetBody(static_cast<const QuadtreeItem*>(item.m_second), region->m_instances,
                                       item.m_kind, m_blobSlots);
}

const void* Broadphase::GetItemEntry(const PairItem& item) const
{
    const StaticRegion* const region = item.m_region;
    if (!item.IsStaticItem() || region == nullptr || !region->IsPresent() || item.m_second == nullptr)
        return nullptr;
    const uint32_t instance = static_cast<const QuadtreeItem*>(item.m_second)->m_instance;
    // Instance numbers run from 0, so with 5 instances 4 is the last accepted and 5 gives null.
    if (instance >= region->m_instances.m_block->GetInstanceCount())
        return nullptr;
    return region->GetInstanceEntry(instance);
}
