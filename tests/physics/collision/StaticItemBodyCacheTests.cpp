/*
 * Checks how StaticItemBodyCache turns quadtree items into static bodies and when it reuses them.
 * An item's address modulo kKeyCount picks its key slot, and the first item to ask for a slot
 * claims that slot's record. Another item of the same slot gets the shared overflow record.
 * ResetValidity opens the slots to new claims but keeps the keys, so a returning item finds its
 * record as it was, whereas ClearKeys forces a rebuild.
 */
#include "physics/collision/StaticItemBodyCache.h"

#include "physics/collision/BlobSlots.h"
#include "physics/collision/CollisionQuadtreeFormat.h"
#include "physics/collision/PairItem.h"
#include "physics/collision/StaticRegionInstances.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/// 600 instances along x (even ones ranged) and one quadtree item per instance, all in one array, so
/// that items 257 apart share a key slot.
class StaticItemBodyCacheTest : public testing::Test
{
protected:
    static constexpr int kItems = 600;

    StaticItemBodyCacheTest() : m_cache(std::make_unique<StaticItemBodyCache>())
    {
        m_cache->Initialise();
        m_slots.Clear();
        // With the blob in slot 0, an item's shape set id is simply the entry index in the blob.
        m_slots.Register(m_blob.Get(), 0);
        for (int i = 0; i < kItems; ++i)
        {
            // Instance i stands at x = i, so a body's x tells which item it was built from.
            m_block.Add({static_cast<float>(i), 1.0f, 2.0f, i % 2 == 0, false});
            m_items[i] = {EBroadphaseTestSet_Sphere, static_cast<uint16_t>(i)};
        }
    }

    // The cache keys on the address it is given, so this passes the array element itself; a copy
    // would land in another slot.
    PhysicsBody* Get(int item, uint16_t kind = EPairItemKind_StaticItem)
    {
        return m_cache->GetBody(&m_items[item], StaticInstanceTable{m_inactive, &m_block}, kind, m_slots);
    }

    // Items kKeyCount apart differ by a multiple of kKeyCount bytes, so their remainders are equal
    // wherever the array lies.
    int32_t Slot(int item) const
    {
        return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&m_items[item]) % StaticItemBodyCache::kKeyCount);
    }

    PhysicsBody* Record(int32_t index) const { return &m_cache->m_records[index]; }

    std::unique_ptr<StaticItemBodyCache> m_cache;
    BroadphaseTestBlob m_blob;
    BlobSlots m_slots{};
    TestInstanceBlock m_block;
    QuadtreeItem m_items[kItems] = {};
    // One bit per instance: 600 / 32 + 1 = 19 words, enough for 608 bits.
    uint32_t m_inactive[kItems / 32 + 1] = {};
};

TEST_F(StaticItemBodyCacheTest, AnItemBecomesAStaticBodyPlacedAndShapedLikeItsInstance)
{
    PhysicsBody* body = Get(4);
    ASSERT_EQ(body, Record(Slot(4)));
    EXPECT_EQ(body->m_kind, EBodyKind_Static);
    EXPECT_EQ(body->m_id, 0u);
    EXPECT_EQ(body->m_motion.m_state, EMotionState_Static);
    EXPECT_EQ(body->m_shapeSet, m_blob.Get()->GetShapeSet(EBroadphaseTestSet_Sphere));
    EXPECT_TRUE(body->m_transform.m_rows[3].NearlyEqual({4.0f, 1.0f, 2.0f, 1.0f}));
    // The box is the instance's position plus and minus 0.5 on each axis, so x runs from 3.5 to
    // 4.5 around 4.
    EXPECT_TRUE(body->m_aabbMin.NearlyEqual({3.5f, 0.5f, 1.5f, 0.0f}));
    EXPECT_TRUE(body->m_aabbMax.NearlyEqual({4.5f, 1.5f, 2.5f, 0.0f}));
    EXPECT_EQ(body->m_flags, 511u);
    EXPECT_EQ(body->m_collisionGroup, 0) << "a ranged instance";
    EXPECT_EQ(body->m_ownerKind, 0);
    EXPECT_EQ(body->m_owner, nullptr);

    body = Get(5, EPairItemKind_StaticItem | EPairItemKind_OwnerIsEntry);
    EXPECT_EQ(body->m_collisionGroup, 6) << "an unranged instance";
    // With the owner-is-entry bit in the kind, this field carries the address of the instance's
    // entry as an integer.
    EXPECT_EQ(body->m_ownerKind, reinterpret_cast<intptr_t>(m_block.GetEntry(5)));

    // Changed before item 6 is first asked for; once its key is held, the cache would hand back
    // the old record.
    m_items[6].m_shapeSetId = EBroadphaseTestSet_Flagged;
    // 511 without 0x80 and 0x2 leaves 381.
    EXPECT_EQ(Get(6)->m_flags, 511u & ~0x80u & ~0x2u);

    // The detail shapes, not the enclosing box, make the box of a set of several.
    m_items[8].m_shapeSetId = EBroadphaseTestSet_Detailed;
    body = Get(8);
    // In x the box reaches 1.5 to each side of 8, while y and z still reach 0.5.
    EXPECT_TRUE(body->m_aabbMin.NearlyEqual({6.5f, 0.5f, 1.5f, 0.0f}));
    EXPECT_TRUE(body->m_aabbMax.NearlyEqual({9.5f, 1.5f, 2.5f, 0.0f}));
}

TEST_F(StaticItemBodyCacheTest, AnItemWhoseKeyHoldsItGetsItsRecordUnchanged)
{
    PhysicsBody* body = Get(10);
    body->m_transform.m_rows[3].x = 99.0f; // would be overwritten by a rebuild
    EXPECT_EQ(Get(10), body);
    // The key survives the reset, so the next call marks the slot valid again without rebuilding
    // the record.
    m_cache->ResetValidity();
    EXPECT_EQ(Get(10), body);
    EXPECT_EQ(body->m_transform.m_rows[3].x, 99.0f);
    EXPECT_TRUE(m_cache->IsValid(Slot(10)));
}

TEST_F(StaticItemBodyCacheTest, ASecondItemOfAClaimedSlotGetsTheOverflowRecordRebuiltEveryTime)
{
    const int first = 20;
    const int second = first + StaticItemBodyCache::kKeyCount;
    ASSERT_EQ(Slot(first), Slot(second));
    PhysicsBody* own = Get(first);
    PhysicsBody* overflow = Get(second);
    EXPECT_EQ(overflow, Record(StaticItemBodyCache::kOverflowRecord));
    EXPECT_EQ(overflow->m_transform.m_rows[3].x, static_cast<float>(second));
    EXPECT_EQ(Get(first), own);
    EXPECT_EQ(own->m_transform.m_rows[3].x, static_cast<float>(first));
    overflow->m_transform.m_rows[3].x = 99.0f;
    EXPECT_EQ(Get(second)->m_transform.m_rows[3].x, static_cast<float>(second)) << "rebuilt";

    // In the next step the slot goes to whichever item asks first.
    m_cache->ResetValidity();
    // The second item asks first after the reset, so it takes the record over and the first item
    // is sent to the overflow record.
    EXPECT_EQ(Get(second), own);
    EXPECT_EQ(own->m_transform.m_rows[3].x, static_cast<float>(second));
    EXPECT_EQ(Get(first), overflow);
}

TEST_F(StaticItemBodyCacheTest, ItemsWithoutAShapeSetOrAStaticInstanceGetNoBodyAndLeaveTheSlotFree)
{
    m_items[30].m_shapeSetId = 40; // an entry the blob does not have
    EXPECT_EQ(Get(30), nullptr);
    // A refused item must not claim the slot, or it would push a usable item into the overflow
    // record.
    EXPECT_EQ(m_cache->GetKey(Slot(30)), StaticItemBodyCache::kNoKey);
    EXPECT_FALSE(m_cache->IsValid(Slot(30)));
    m_items[30].m_shapeSetId = ShapeSetId::kEntriesPerSlot * 5; // slot 5 is empty
    EXPECT_EQ(Get(30), nullptr);
    EXPECT_EQ(Get(30 + StaticItemBodyCache::kKeyCount), Record(Slot(30))) << "the slot is free for another item";

    // Instance 40 is bit 8 of word 1.
    m_inactive[40 / 32] |= 1u << (40 % 32);
    EXPECT_EQ(Get(40), nullptr) << "an instance that is no longer static";
    EXPECT_EQ(m_cache->GetKey(Slot(40)), StaticItemBodyCache::kNoKey);

    // Valid instances are 0 to 599, so 600 is the first index past the block.
    m_items[41].m_instance = kItems; // beyond the instance block
    EXPECT_EQ(Get(41), nullptr);
}

TEST_F(StaticItemBodyCacheTest, ForgettingTheKeysMakesEveryItemRebuildItsRecord)
{
    PhysicsBody* body = Get(50);
    body->m_transform.m_rows[3].x = 99.0f;
    m_cache->ClearKeys();
    // The x is 50 again instead of the marker 99, which proves the rebuild.
    EXPECT_EQ(Get(50)->m_transform.m_rows[3].x, 50.0f);
}
} // namespace
