/*
 * Turns static quadtree items into bodies, stored in a hash table of records with one slot per key
 * and no probing. GetBody rejects unusable items, then reuses the record whose key matches, claims
 * the slot, or falls back to the overflow record. ResetValidity only lets slots be claimed again
 * and keeps the keys, so a matching record is reused in later steps without being rebuilt;
 * ClearKeys is what forces a rebuild.
 */
#include "physics/collision/StaticItemBodyCache.h"

#include "physics/collision/BlobSlots.h"
#include "physics/collision/CollisionQuadtreeFormat.h"
#include "physics/collision/PairItem.h"
#include "physics/collision/StaticRegionInstances.h"

#include <cstring>

namespace
{
/// Box of a static body from its detail shapes (the only shape of a one-shape set); a point at its
/// position without shapes.
void SetDetailBounds(PhysicsBody& body, const ShapeSet& shapeSet)
{
    const uint32_t count = shapeSet.GetCount();
    if (count == 0)
    {
        const Vector4& position = body.m_transform.m_rows[3];
        body.m_aabbMin = {position.x, position.y, position.z, 0.0f};
        body.m_aabbMax = body.m_aabbMin;
        return;
    }
    // Starts inverted, with min above max, so that the first shape's bounds replace both corners.
    Vector4 boxMin{kBoundsStart, kBoundsStart, kBoundsStart, 0.0f};
    Vector4 boxMax{-kBoundsStart, -kBoundsStart, -kBoundsStart, 0.0f};
    // Shape 0 of a larger set encloses the others and would only loosen the box, so it is skipped.
    for (uint32_t index = count > 1 ? 1 : 0; index < count; ++index)
        ShapeBounds(*shapeSet.GetShape(static_cast<int32_t>(index)), body.m_transform, boxMin, boxMax);
    body.m_aabbMin = boxMin;
    body.m_aabbMax = boxMax;
}
} // namespace

void StaticItemBodyCache::Initialise()
{
    for (PhysicsBody& record : m_records)
    {
        record.InitialiseStatic({0.0f, 0.0f, 0.0f, 0.0f});
        record.m_id = 0;
    }
    ClearKeys();
}

void StaticItemBodyCache::ResetValidity()
{
    std::memset(m_validBits, 0, sizeof(m_validBits));
}

void StaticItemBodyCache::ClearKeys()
{
    for (uintptr_t& key : m_keys)
        key = kNoKey;
    ResetValidity();
}

PhysicsBody* StaticItemBodyCache::GetBody(const QuadtreeItem* item, const StaticInstanceTable& instances,
                                          uint16_t kind, const BlobSlots& blobs)
{
    const StaticInstanceBlock* const block = instances.m_block;
    const uint32_t instance = item == nullptr ? 0 : item->m_instance;
    if (item == nullptr || block == nullptr || instance >= block->GetInstanceCount() || instances.IsInactive(instance))
        return nullptr;

    const uintptr_t key = reinterpret_cast<uintptr_t>(item);
    // Address 1000 falls in slot 229 (1000 - 3 x 257); as 257 is prime, aligned addresses still
    // reach every slot.
    const int32_t slot = static_cast<int32_t>(key % kKeyCount);
    if (m_keys[slot] == key)
    {
        SetValid(slot);
        return &m_records[slot];
    }
    int32_t record = slot;
    // A record claimed this step may still be in use by a caller, so it is not overwritten; a key
    // left from an earlier step is replaced. The overflow body itself lasts only until the next
    // request that overflows.
    if (m_keys[slot] != kNoKey && IsValid(slot))
    {
        record = kOverflowRecord;
    }
    else
    {
        m_keys[slot] = key;
        SetValid(slot);
    }

    ShapeSet* const shapeSet = blobs.GetShapeSet(item->m_shapeSetId);
    if (shapeSet == nullptr)
    {
        // The slot was claimed before the lookup, so the claim is undone; otherwise the next
        // request would match the key and return a record never filled for this item.
        if (record == slot)
        {
            m_keys[slot] = kNoKey;
            ClearValid(slot);
        }
        return nullptr;
    }
    PhysicsBody& body = m_records[record];
    block->GetMatrix(instance, body.m_transform);
    body.m_shapeSet = shapeSet;
    SetDetailBounds(body, *shapeSet);
    body.m_flags = PhysicsBody::AdjustFlagsForShapeSet(kItemBodyFlags, shapeSet);
    body.m_collisionGroup = block->IsIndexInRanges(instance) ? kRangedItemGroup : kUnrangedItemGroup;
    body.m_ownerKind =
        (kind & EPairItemKind_OwnerIsEntry) != 0 ? reinterpret_cast<intptr_t>(block->GetEntry(instance)) : 0;
    body.m_owner = nullptr;
    return &body;
}
