/*
 * Checks that WorldMatrixCache computes an item's matrix once and then answers from the slot
 * chosen by the item's address. PlaceItem copies the item's float into the matrix and counts its
 * calls, so the tests change the float after a call and see whether the old or the new value comes
 * back. The last test repeats this through the static functions of PhysicsWorld, which need a
 * current world.
 */
#include "tests/physics/world/PhysicsWorldFixture.h"

#include "physics/collision/WorldMatrixCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Shared by the tests because the callback is a plain function without a context pointer, so each
// test has to start from zero.
int s_computeCount = 0;

/// Places every item at (its first float, 0, 0): a recomputation is visible through the item's value.
void PlaceItem(const void* item, Matrix44& out)
{
    ++s_computeCount;
    out = Matrix44::Identity();
    out.m_rows[3].x = *static_cast<const float*>(item);
}

class WorldMatrixCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_computeCount = 0;
        m_cache = std::make_unique<WorldMatrixCache>();
        m_cache->Initialise();
        m_cache->m_itemMatrixFunction = &PlaceItem;
        // Two items whose addresses are equal modulo the slot count.
        m_first = m_items;
        // The two floats lie kSlotCount elements apart, a whole multiple of kSlotCount in bytes,
        // so they compete for one slot.
        m_second = m_items + WorldMatrixCache::kSlotCount;
        *m_first = 1.0f;
        *m_second = 2.0f;
    }

    std::unique_ptr<WorldMatrixCache> m_cache;
    float m_items[WorldMatrixCache::kSlotCount * 2];
    float* m_first = nullptr;
    float* m_second = nullptr;
};

TEST_F(WorldMatrixCacheTest, AnItemIsComputedOnceAndThenAnsweredFromItsSlot)
{
    EXPECT_EQ(m_cache->GetItemMatrix(m_first).m_rows[3].x, 1.0f);
    *m_first = 5.0f;
    // The old 1.0 shows that the changed float was not read again.
    EXPECT_EQ(m_cache->GetItemMatrix(m_first).m_rows[3].x, 1.0f);
    EXPECT_EQ(s_computeCount, 1);
}

TEST_F(WorldMatrixCacheTest, ASecondItemOfATakenSlotGetsAFreshScratchMatrixEveryTime)
{
    const Matrix44& first = m_cache->GetItemMatrix(m_first);
    const Matrix44& second = m_cache->GetItemMatrix(m_second);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(second.m_rows[3].x, 2.0f);
    *m_second = 3.0f;
    // The scratch matrix is not kept for its item, so the new value 3.0 shows at once. That makes
    // three computations: one for the first item and two for the second.
    EXPECT_EQ(m_cache->GetItemMatrix(m_second).m_rows[3].x, 3.0f);
    EXPECT_EQ(s_computeCount, 3);
    EXPECT_EQ(m_cache->GetItemMatrix(m_first).m_rows[3].x, 1.0f) << "the slot's owner is not disturbed";
    EXPECT_EQ(s_computeCount, 3);
}

TEST_F(WorldMatrixCacheTest, AfterAValidityResetAKeptItemIsNotRecomputed)
{
    m_cache->GetItemMatrix(m_first);
    m_cache->ResetValidity();
    *m_first = 9.0f;
    // The slot still remembers the item after the reset, so the matrix from before the change is
    // returned.
    EXPECT_EQ(m_cache->GetItemMatrix(m_first).m_rows[3].x, 1.0f);
    EXPECT_EQ(s_computeCount, 1);

    // A new frame in which the other item comes first: it takes over the slot.
    m_cache->ResetValidity();
    EXPECT_EQ(m_cache->GetItemMatrix(m_second).m_rows[3].x, 2.0f);
    EXPECT_EQ(m_cache->GetItemMatrix(m_first).m_rows[3].x, 9.0f) << "now the scratch matrix";
    // One computation for the first item at the start, one for the second as it takes the slot,
    // and one for the first in the scratch matrix.
    EXPECT_EQ(s_computeCount, 3);
}

TEST_F(WorldMatrixCacheTest, ClearForgetsEveryItem)
{
    m_cache->GetItemMatrix(m_first);
    m_cache->Clear();
    *m_first = 4.0f;
    // Unlike a validity reset, Clear drops the remembered item, so the new value is read.
    EXPECT_EQ(m_cache->GetItemMatrix(m_first).m_rows[3].x, 4.0f);
    EXPECT_EQ(s_computeCount, 2);
}

TEST(WorldMatrixCacheOfTheWorld, TheWorldFunctionsUseTheCurrentWorldsCache)
{
    ScopedPhysicsWorld world;
    ASSERT_NE(world.Get(), nullptr);
    // This test does not use the fixture, so it resets the counter itself.
    s_computeCount = 0;
    PhysicsWorld::SetItemMatrixFunction(&PlaceItem);
    float item = 6.0f;
    const Matrix44* matrix = PhysicsWorld::GetCachedItemMatrix(&item);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->m_rows[3].x, 6.0f);
    item = 7.0f;
    PhysicsWorld::ResetMatrixCacheValidity();
    // Still 6.0 after the reset; the 7.0 appears only once the cache is cleared, which gives two
    // computations in all.
    EXPECT_EQ(PhysicsWorld::GetCachedItemMatrix(&item)->m_rows[3].x, 6.0f);
    PhysicsWorld::ClearMatrixCache();
    EXPECT_EQ(PhysicsWorld::GetCachedItemMatrix(&item)->m_rows[3].x, 7.0f);
    EXPECT_EQ(s_computeCount, 2);
}
} // namespace
