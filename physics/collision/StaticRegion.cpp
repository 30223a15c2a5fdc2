/*
 * Binds a region's quadtree to its instances and decides which of its items a box query may see.
 * Initialise fills the slot only after the data has passed its check, and the description it
 * stores marks the slot as present. GetItemShapeSet and PassesBoxFilters then work from the stored
 * blob slots, world and instance table.
 */
#include "physics/collision/StaticRegion.h"

#include "physics/collision/CollisionQuadtreeGather.h"
#include "physics/world/PhysicsBody.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"

namespace
{
/// Collision groups of static-item bodies: ranged instances and the others.
constexpr int32_t kRangedItemGroup = 0;
constexpr int32_t kUnrangedItemGroup = 6;

bool IsCollisionGroup(int32_t group)
{
    return group >= 0 && group < PhysicsWorld::kGroupCount;
}
} // namespace

void StaticRegion::InitialiseFree()
{
    m_broadphase = nullptr;
    m_world = nullptr;
    m_blobSlots = nullptr;
    m_description = nullptr;
    m_quadtree = CollisionQuadtree{};
    m_instances = StaticInstanceTable{};
}

EQuadtreeCheck StaticRegion::Initialise(const StaticRegionOwner& owner, const DataBounds& data,
                                        const StaticInstanceTable& instances)
{
    // Freeing first means that each early return below leaves the slot free, even if it held a
    // region before.
    InitialiseFree();
    if (instances.m_block == nullptr)
        return EQuadtreeCheck_NoInstances;
    CollisionQuadtree tree{};
    // Reads into a local tree, with the instance count passed in as the limit for the indices
    // items name; the members stay untouched until the result is known to be sound.
    const EQuadtreeCheck check = CollisionQuadtree::Read(data, instances.m_block->GetInstanceCount(), tree);
    if (check != EQuadtreeCheck_Sound)
        return check;
    m_broadphase = owner.m_broadphase;
    m_world = owner.m_world;
    m_blobSlots = owner.m_blobSlots;
    m_description = tree.m_description;
    m_quadtree = tree;
    m_instances = instances;
    return EQuadtreeCheck_Sound;
}

ShapeSet* StaticRegion::GetItemShapeSet(const QuadtreeItem& item) const
{
    if (m_blobSlots == nullptr)
        return nullptr;
    PhysicsDataBlob* const blob = m_blobSlots[ShapeSetId::GetSlot(item.m_shapeSetId)];
    return blob == nullptr ? nullptr : blob->GetShapeSet(ShapeSetId::GetEntry(item.m_shapeSetId));
}

bool StaticRegion::PassesBoxFilters(const QuadtreeItem& item, const PhysicsBody* body, uint32_t kindMask,
                                    uint16_t& outKind) const
{
    // Reads the instance block without a null test, so the slot must hold a region.
    const bool ranged = IsRangedInstance(item.m_instance);
    // Without a body or a world the group test is skipped. A body group outside the table is
    // rejected before it can be used as an index, so such a body meets no item.
    if (body != nullptr && m_world != nullptr &&
        (!IsCollisionGroup(body->m_collisionGroup) ||
         m_world->GetGroupPair(body->m_collisionGroup, ranged ? kRangedItemGroup : kUnrangedItemGroup) ==
             PhysicsWorld::kGroupPairNever))
    {
        return false;
    }
    if (IsInstanceInactive(item.m_instance))
        return false;
    // A mask with neither bit set rejects every item; `outKind` is written only once all the tests
    // have passed.
    if ((kindMask & (ranged ? EQuadtreeKindMask_Ranged : EQuadtreeKindMask_Unranged)) == 0)
        return false;
    outKind = ranged ? kRangedItemKind : kUnrangedItemKind;
    return true;
}
