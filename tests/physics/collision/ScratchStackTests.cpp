// The candidate cache: its block pool, level limits and resets, and filling from a region with
// reuse, rebuilds and exhaustion.
#include "StaticRegionTestScene.h"

#include "physics/collision/CandidateCacheGeneration.h"
#include "physics/collision/CollisionQuadtreeGather.h"
#include "physics/collision/CollisionQuadtreeLevelWalk.h"
#include "physics/collision/ScratchStack.h"
#include "physics/collision/ScratchStackBlockPool.h"
#include "physics/collision/StaticRegionSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr float kScratchCell = 16.0f;
constexpr int32_t kScratchCellsPerSide = 8;
constexpr float kScratchCentre = 8.0f;

// Follows the next links once round the ring and returns how many blocks it holds; an empty ring
// has the head kNone and counts 0. Each block after the head must be named as previous by its
// successor. The count stops at one above kBlockCount, so a ring that never returns to its head
// gives a wrong number and not an endless loop.
int32_t CountRing(const ScratchBlockPool& pool, int32_t head)
{
    if (head == ScratchBlockPool::kNone)
        return 0;
    int32_t count = 1;
    for (int32_t index = pool.m_next[head]; index != head; index = pool.m_next[index])
    {
        EXPECT_EQ(pool.m_previous[pool.m_next[index]], index);
        if (++count > ScratchBlockPool::kBlockCount)
            break;
    }
    return count;
}

/// A pool that is the current one for the test's lifetime.
class CurrentPool
{
public:
    CurrentPool() : m_pool(std::make_unique<ScratchBlockPool>())
    {
        // The links must be set up before the pool becomes current, since users reach it through
        // the static pointer without initialising it themselves.
        m_pool->Initialise();
        ScratchBlockPool::SetCurrent(m_pool.get());
    }
    // The body runs before m_pool is destroyed, so the static pointer is already null when the
    // pool's memory goes.
    ~CurrentPool() { ScratchBlockPool::SetCurrent(nullptr); }
    ScratchBlockPool& operator*() { return *m_pool; }
    ScratchBlockPool* operator->() { return m_pool.get(); }

private:
    std::unique_ptr<ScratchBlockPool> m_pool;
};

TEST(ScratchBlockPool, StartsWithEveryBlockFreeInIndexOrder)
{
    CurrentPool pool;
    EXPECT_EQ(pool->m_freeHead, 0);
    EXPECT_EQ(pool->m_usedHead, ScratchBlockPool::kNone);
    // Both ends are joined: block 127 leads on to block 0 and block 0 back to 127, so the free
    // blocks form a closed ring.
    EXPECT_EQ(pool->m_next[127], 0);
    EXPECT_EQ(pool->m_previous[0], 127);
    EXPECT_EQ(pool->m_next[5], 6);
    EXPECT_EQ(pool->Allocate(), &pool->m_blocks[0]);
    EXPECT_EQ(pool->Allocate(), &pool->m_blocks[1]);
    // The newest used block heads the used ring.
    EXPECT_EQ(pool->m_usedHead, 1);
    EXPECT_EQ(CountRing(*pool, pool->m_usedHead), 2);
    // Two of the 128 blocks have moved to the used ring, which leaves 126.
    EXPECT_EQ(CountRing(*pool, pool->m_freeHead), 126);
}

TEST(ScratchBlockPool, ExhaustedPoolAnswersNullUntilABlockIsFreed)
{
    CurrentPool pool;
    std::vector<ScratchBlock*> held;
    for (int32_t index = 0; index < ScratchBlockPool::kBlockCount; ++index)
        held.push_back(pool->Allocate());
    EXPECT_EQ(pool->Allocate(), nullptr);
    EXPECT_EQ(pool->m_freeHead, ScratchBlockPool::kNone);
    // Blocks were handed out in index order, so held[77] is block 77. The free ring is empty at
    // this point, and the freed block has to start a new one as its head.
    pool->Free(held[77]);
    EXPECT_EQ(pool->m_freeHead, 77);
    EXPECT_EQ(pool->Allocate(), held[77]);
    EXPECT_EQ(pool->Allocate(), nullptr);

    // Free must ignore a pointer that is not the start of one of its own blocks: first a block
    // outside the pool, then an address 8 bytes into block 3. Block 3 is still held, so a free
    // count of 0 shows that neither call released anything.
    ScratchBlock foreign{};
    pool->Free(&foreign);
    pool->Free(reinterpret_cast<ScratchBlock*>(reinterpret_cast<uint8_t*>(held[3]) + 8));
    EXPECT_EQ(pool->CountFree(), 0);
}

TEST(ScratchBlockPool, RingsStayConsistentThroughMixedUse)
{
    CurrentPool pool;
    // The fixed seed repeats the same sequence of calls in each run, so a failing step can be
    // reproduced.
    std::mt19937 random(7);
    std::vector<ScratchBlock*> held;
    for (int32_t step = 0; step < 2000; ++step)
    {
        // About two steps in three allocate, so the held count climbs by roughly one every three
        // steps and then hovers near 128. With nothing held the step must allocate, and with 128
        // held it must free, which is why a null answer counts as a failure here.
        if (held.empty() || (random() % 3 != 0 && held.size() < 128))
        {
            ScratchBlock* const block = pool->Allocate();
            ASSERT_NE(block, nullptr);
            // A block that is handed out while still in use would already be in the list.
            ASSERT_EQ(std::count(held.begin(), held.end(), block), 0);
            held.push_back(block);
        }
        else
        {
            const size_t pick = random() % held.size();
            pool->Free(held[pick]);
            held.erase(held.begin() + std::ptrdiff_t(pick));
        }
        // Every block is in exactly one ring, so the two lengths add up to 128 after each step.
        ASSERT_EQ(CountRing(*pool, pool->m_freeHead), 128 - int32_t(held.size()));
        ASSERT_EQ(CountRing(*pool, pool->m_usedHead), int32_t(held.size()));
    }
}

// One box and its expected rectangle. The same minimum and maximum are used on x and z, so one
// pair of expected limits serves both axes.
struct RectCase
{
    std::string m_name;
    StaticRegionGrid m_grid;
    float m_cellSize;
    float m_boxMin;
    float m_boxMax;
    float m_expectedMin;
    float m_expectedMax;
};

class ScratchRectLimits : public ::testing::TestWithParam<RectCase>
{
};

// The limits move outwards from the box to the nearest borders of loose cells, which lie half a
// cell off the grid lines. With origin -10 and cell 2 those borders are the odd numbers: a box of
// 0.1 to 0.9 gives -1 to 1, and one of 0.0 to 1.9 gives -1 to 3. With origin 3 and cell 4 they are
// 1, 5, 9 and 13, so 9.5 to 10.5 gives 9 to 13.
TEST_P(ScratchRectLimits, FollowTheLooseCellsAroundTheBox)
{
    const RectCase& c = GetParam();
    const ScratchRect rect = ScratchStack::ComputeRect(c.m_grid, c.m_cellSize, {c.m_boxMin, 0.0f, c.m_boxMin, 0.0f},
                                                       {c.m_boxMax, 0.0f, c.m_boxMax, 0.0f});
    EXPECT_FLOAT_EQ(rect.m_minX, c.m_expectedMin);
    EXPECT_FLOAT_EQ(rect.m_maxX, c.m_expectedMax);
    EXPECT_FLOAT_EQ(rect.m_minZ, c.m_expectedMin);
    EXPECT_FLOAT_EQ(rect.m_maxZ, c.m_expectedMax);
    EXPECT_TRUE(rect.Contains(c.m_boxMin, c.m_boxMin, c.m_boxMax, c.m_boxMax));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScratchRectLimits,
    ::testing::Values(RectCase{"OriginMinus10Cell2", {-10.0f, -10.0f, 2.0f}, 2.0f, 0.1f, 0.9f, -1.0f, 1.0f},
                      RectCase{"BoxAcrossACellBorder", {-10.0f, -10.0f, 2.0f}, 2.0f, 0.0f, 1.9f, -1.0f, 3.0f},
                      RectCase{"HalvedCell", {-10.0f, -10.0f, 2.0f}, 1.0f, 0.1f, 0.9f, -0.5f, 1.5f},
                      RectCase{"OffsetOrigin", {3.0f, 3.0f, 4.0f}, 4.0f, 9.5f, 10.5f, 9.0f, 13.0f}),
    [](const ::testing::TestParamInfo<RectCase>& entry) { return entry.param.m_name; });

TEST(ScratchRectLimits, BoxesFarOutsideTheGridGiveFiniteLimits)
{
    const StaticRegionGrid grid{-10.0f, -10.0f, 2.0f};
    // A coordinate of 1e30 is far beyond any cell index an int32_t can hold. The limits must still
    // come out finite, and the rectangle must not claim to contain the box it was computed for.
    const ScratchRect far = ScratchStack::ComputeRect(grid, 2.0f, {1e30f, 0.0f, -1e30f, 0.0f}, {1e30f, 0.0f, -1e30f, 0.0f});
    EXPECT_TRUE(std::isfinite(far.m_maxX) && std::isfinite(far.m_minZ));
    EXPECT_FALSE(far.Contains(1e30f, -1e30f, 1e30f, -1e30f));
    const float nan = std::nanf("");
    const ScratchRect bad = ScratchStack::ComputeRect(grid, 2.0f, {nan, 0.0f, nan, 0.0f}, {nan, 0.0f, nan, 0.0f});
    // Comparisons with NaN are false, so Contains must be written so that a NaN box counts as
    // outside; otherwise it would pass for a box already covered.
    EXPECT_FALSE(bad.Contains(nan, nan, nan, nan));
}

// The number travels in the item's last field and is read back as m_skipCounter, which shows which
// stored item an index returns. The pointers stay null because the level tests only store and
// fetch items.
PairItem NumberedItem(int32_t number)
{
    return PairItem{nullptr, nullptr, nullptr, kRangedItemKind, uint16_t(number)};
}

class ScratchStackLevels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_pool is a fixture member, so it is already the current pool when the cache is
        // constructed and reset here.
        m_cache = std::make_unique<ScratchStack>();
        m_cache->Construct();
        m_cache->Reset();
    }

    /// Makes `level` the top and stores `count` more items in it.
    void Build(int32_t level, int32_t count)
    {
        // Level 0 has no parent level, and its top is set by hand. For a higher level ResetLevel
        // does that itself and starts the level's item end at its parent's, so the level below
        // must be built first.
        if (level == 0)
        {
            m_cache->ResetLevel(0);
            m_cache->m_top = 0;
        }
        else
        {
            m_cache->ResetLevel(level);
        }
        // m_itemEnd counts items across levels, not within one. Numbering each item by the current
        // end gives it its own index: 40 items in level 0 are 0 to 39, and level 1 continues at
        // 40.
        for (int32_t index = 0; index < count; ++index)
            ASSERT_TRUE(m_cache->AddItem(level, NumberedItem(m_cache->m_itemEnd[level])));
    }

    // Declared before m_cache and therefore destroyed after it, so the pool is still current while
    // the cache is destroyed.
    CurrentPool m_pool;
    std::unique_ptr<ScratchStack> m_cache;
};

TEST_F(ScratchStackLevels, AnEmptyCacheAnswersNoItem)
{
    PairItem item{};
    // A top of -1 means that no level is built, and such a cache holds no pool blocks.
    EXPECT_EQ(m_cache->m_top, -1);
    EXPECT_FALSE(m_cache->GetItem(0, item));
    EXPECT_EQ(m_cache->GetItemCount(), 0);
    EXPECT_EQ(m_cache->m_stamp, GetCollisionGeometryGeneration());
    EXPECT_EQ(m_pool->CountFree(), ScratchBlockPool::kBlockCount);
}

TEST_F(ScratchStackLevels, ResettingALevelWhoseItemsEndAt40KeepsBlocks0And1)
{
    Build(0, 40);
    Build(1, 60);
    // A block holds 32 items, so 100 items take four blocks: three full ones and a fourth with 4
    // items.
    EXPECT_EQ(m_pool->CountFree(), ScratchBlockPool::kBlockCount - 4);
    PairItem item{};
    ASSERT_TRUE(m_cache->GetItem(99, item));
    EXPECT_EQ(item.m_skipCounter, 99);

    // Level 1 restarts where level 0 ends, at item 40. Block 1 covers items 32 to 63 and still
    // holds level 0's last eight, so it must stay; blocks 2 and 3 held only level 1's items and go
    // back to the pool.
    m_cache->ResetLevel(1);
    EXPECT_EQ(m_cache->m_top, 1);
    EXPECT_EQ(m_cache->m_itemEnd[1], 40);
    EXPECT_EQ(m_cache->m_parent[1], 0);
    EXPECT_NE(m_cache->m_blocks[0], nullptr);
    EXPECT_NE(m_cache->m_blocks[1], nullptr);
    for (int32_t block = 2; block < ScratchStack::kBlockSlots; ++block)
        EXPECT_EQ(m_cache->m_blocks[block], nullptr);
    EXPECT_EQ(m_pool->CountFree(), ScratchBlockPool::kBlockCount - 2);
    EXPECT_TRUE(m_cache->GetItem(39, item));
    EXPECT_EQ(item.m_skipCounter, 39);
    // Slot 40 lies in block 1, which is still held, so the refusal has to come from the item end
    // and not from a missing block.
    EXPECT_FALSE(m_cache->GetItem(40, item));
    EXPECT_FALSE(m_cache->GetItem(-1, item));

    m_cache->Reset();
    EXPECT_EQ(m_pool->CountFree(), ScratchBlockPool::kBlockCount);
    EXPECT_FALSE(m_cache->GetItem(0, item));
}

TEST_F(ScratchStackLevels, ItemsAndEntriesStopAtTheirCapacities)
{
    Build(0, ScratchStack::kItemCapacity);
    EXPECT_FALSE(m_cache->AddItem(0, NumberedItem(0)));
    EXPECT_EQ(m_cache->GetItemSlot(ScratchStack::kItemCapacity), nullptr);
    EXPECT_EQ(m_cache->GetItemSlot(-1), nullptr);
    EXPECT_EQ(m_cache->GetItemCount(), ScratchStack::kItemCapacity);
    // Entries have a capacity of their own: they are still accepted although the item store is
    // already full.
    for (int32_t index = 0; index < ScratchStack::kEntryCapacity; ++index)
        ASSERT_TRUE(m_cache->AddEntry(0, nullptr, index));
    EXPECT_FALSE(m_cache->AddEntry(0, nullptr, 0));
    // Only the level being built grows.
    Build(1, 0);
    EXPECT_FALSE(m_cache->AddEntry(0, nullptr, 0));
}

// The fourth argument of QueueNode is the depth that orders the queue. Nodes 1, 2, 3 and 4 arrive
// with depths 3, 1, 2 and 1 and must come out as 2, 4, 3, 1: shallow first, and in order of
// arrival where depths are equal.
TEST(QuadtreeLevelQueue, KeepsEntriesOrderedByDepthWithoutRepeatsUpToItsCapacity)
{
    QuadtreeLevelWalk walk{};
    walk.Begin(nullptr, QuadtreeBoxQuery{});
    // Made-up addresses that serve only to tell two regions apart; there is no StaticRegion behind
    // them to read.
    const StaticRegion* const a = reinterpret_cast<const StaticRegion*>(0x1000);
    const StaticRegion* const b = reinterpret_cast<const StaticRegion*>(0x2000);
    EXPECT_TRUE(QueueNode(walk, a, 1, 3, 1));
    EXPECT_TRUE(QueueNode(walk, a, 2, 1, 0));
    EXPECT_TRUE(QueueNode(walk, b, 3, 2, 1));
    EXPECT_TRUE(QueueNode(walk, b, 4, 1, 0));
    // A repeat is reported as success, because the node is in the queue, but the count stays at 4.
    EXPECT_TRUE(QueueNode(walk, a, 2, 1, 0));  // already queued
    ASSERT_EQ(walk.m_queue.GetCount(), 4);
    const int32_t expectedNodes[] = {2, 4, 3, 1};
    for (int32_t index = 0; index < 4; ++index)
        EXPECT_EQ(walk.m_queue.Get(index).m_node, expectedNodes[index]);
    EXPECT_EQ(walk.m_queue.m_tail, 4);

    // Each node number is new, as a repeat would not raise the count. Depth 5 is deeper than
    // everything queued, so these entries go to the end.
    for (int32_t node = 10; walk.m_queue.GetCount() < QuadtreeLevelQueue::kCapacity; ++node)
        ASSERT_TRUE(QueueNode(walk, a, node, 5, 4));
    EXPECT_FALSE(walk.m_dropped);
    // Depth 2 would belong in the middle, but a full queue refuses the entry instead of pushing a
    // deeper one out. m_dropped records that the walk is now incomplete.
    EXPECT_FALSE(QueueNode(walk, a, 99, 2, 1));
    EXPECT_TRUE(walk.m_dropped);
    EXPECT_EQ(walk.m_queue.GetCount(), QuadtreeLevelQueue::kCapacity);
    // A full ring has its tail at 0, just as an unused one does, so only the count tells them
    // apart.
    EXPECT_EQ(walk.m_queue.m_tail, 0);  // wrapped to the start of the ring
}

/// A cache filled from one region of a scene.
class ScratchStackFill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cache = std::make_unique<ScratchStack>();
        m_cache->Construct();
        m_cache->Reset();
    }

    // Adds the instance to the scene and to the region writer under the same number, so a cached
    // item can be traced back to it. The item covers x and z plus or minus `reach`. Attach writes
    // the region from what the writer holds, so instances must be added before it.
    uint16_t AddInstance(float x, float z, float reach, bool ranged = true)
    {
        const uint16_t instance = uint16_t(m_scene.Block().Add({x, 0.0f, z, ranged, false}));
        m_writer.AddItem({ETestShapeSet_Solid, instance, x, z, reach});
        return instance;
    }

    void Attach() { ASSERT_EQ(m_scene.Attach(m_writer), EQuadtreeCheck_Sound); }

    // The set points at the scene's region and world instead of owning them, so it is valid only
    // while m_scene lives.
    StaticRegionSet Regions()
    {
        return StaticRegionSet{&m_scene.Region(), 1, m_writer.GetGrid(), StaticRegionGrid{0.0f, 0.0f, 1.0f},
                               &m_scene.World()};
    }

    void Fill(float minX, float minZ, float maxX, float maxZ)
    {
        // The y range is fixed, so boxes differ only in x and z. The 3 is also what Gathered
        // passes in its query, which keeps the two results comparable.
        m_cache->Fill(Regions(), &m_scene.Body(), {minX, -1.0f, minZ, 0.0f}, {maxX, 1.0f, maxZ, 0.0f}, 3, false);
    }

    std::multiset<uint16_t> CachedInstances()
    {
        // A multiset keeps repeats, so a test can see whether an instance was cached twice.
        std::multiset<uint16_t> instances;
        PairItem item{};
        for (int32_t index = 0; m_cache->GetItem(index, item); ++index)
        {
            EXPECT_EQ(item.m_first, &m_scene.Body());
            instances.insert(static_cast<const QuadtreeItem*>(item.m_second)->m_instance);
        }
        return instances;
    }

    // Gathers straight from the region without the cache. This is the reference that the cached
    // items are compared with.
    std::set<uint16_t> Gathered(float minX, float minZ, float maxX, float maxZ)
    {
        std::vector<PairItem> items(kStaticCandidateCapacity);
        int32_t count = 0;
        GatherStaticCandidates(m_scene.Region(), 0, QuadtreeBoxQuery{&m_scene.Body(), minX, minZ, maxX, maxZ, 3},
                               items.data(), count, kStaticCandidateCapacity);
        std::set<uint16_t> instances;
        for (int32_t index = 0; index < count; ++index)
            instances.insert(static_cast<const QuadtreeItem*>(items[size_t(index)].m_second)->m_instance);
        return instances;
    }

    CurrentPool m_pool;
    StaticRegionTestScene m_scene;
    StaticRegionWriter m_writer = StaticRegionWriter::Normal(kScratchCell, kScratchCellsPerSide, kScratchCentre, kScratchCentre);
    std::unique_ptr<ScratchStack> m_cache;
};

TEST_F(ScratchStackFill, AMovingBoxAlwaysHoldsEveryItemItsBoxGathers)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0.0f, 16.0f);
    std::uniform_real_distribution<float> reach(0.05f, 2.5f);
    m_writer.SetMaxDepth(5);
    // The product of two draws runs from 0.0025 to 6.25 and favours small values, so the items
    // spread over several depths of the tree.
    for (int32_t index = 0; index < 150; ++index)
        AddInstance(place(random), place(random), reach(random) * reach(random));
    Attach();
    // Some children lie more than one level below their parent, so the walk queues nodes.
    const CollisionQuadtree& tree = m_scene.Region().m_quadtree;
    bool skipsALevel = false;
    for (uint32_t node = 0; node < tree.m_nodeCount; ++node)
    {
        // Child index 0 means no child; node 0 is the root and cannot be anyone's child.
        for (const uint16_t child : tree.GetNode(int32_t(node)).m_children)
            skipsALevel = skipsALevel || (child != 0 && tree.GetNode(child).m_level > tree.GetNode(int32_t(node)).m_level + 1);
    }
    ASSERT_TRUE(skipsALevel);

    std::uniform_real_distribution<float> step(-0.4f, 0.4f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    float x = 4.0f;
    float z = 4.0f;
    for (int32_t move = 0; move < 400; ++move)
    {
        // Steps of at most 0.4 often leave the box inside rectangles that are already built, while
        // the jump on every 50th move, the first included, forces larger rebuilds. The clamp lets
        // the box leave the 0 to 16 area where the items are placed.
        if (move % 50 == 0)
        {
            x = place(random);
            z = place(random);
        }
        x = std::clamp(x + step(random), -6.0f, 22.0f);
        z = std::clamp(z + step(random), -6.0f, 22.0f);
        const float half = size(random) * 0.5f;
        Fill(x - half, z - half, x + half, z + half);
        const std::multiset<uint16_t> cached = CachedInstances();
        const std::set<uint16_t> unique(cached.begin(), cached.end());
        // Kept and rebuilt levels together must not list an item twice.
        ASSERT_EQ(unique.size(), cached.size()) << "move " << move;
        // Only containment is checked, not equality: the cache gathers for whole rectangles, so it
        // may hold items that the box itself does not reach.
        for (const uint16_t instance : Gathered(x - half, z - half, x + half, z + half))
            ASSERT_TRUE(unique.count(instance) == 1) << "move " << move << " misses instance " << instance;
        // Nothing far away: every cached item's node reaches to within a root cell of the box.
        for (const uint16_t instance : unique)
            ASSERT_TRUE(Gathered(x - half - kScratchCell, z - half - kScratchCell, x + half + kScratchCell, z + half + kScratchCell).count(instance));
    }
}

TEST_F(ScratchStackFill, TheSameBoxAgainOrABoxMovedInsideTheRectanglesReusesTheCache)
{
    m_writer.SetMaxDepth(4);
    const uint16_t near = AddInstance(4.5f, 4.5f, 0.2f);
    Attach();
    Fill(4.3f, 4.3f, 4.7f, 4.7f);
    ASSERT_EQ(CachedInstances().count(near), 1u);
    const int32_t top = m_cache->m_top;
    // Without levels below level 0 the later comparison of tops would say little.
    ASSERT_GT(top, 0);

    // A change the cache is not told about shows whether it was rebuilt.
    m_scene.SetInactive(near, true);
    Fill(4.3f, 4.3f, 4.7f, 4.7f);
    EXPECT_EQ(CachedInstances().count(near), 1u);
    // The box shifts by 0.01 on x and 0.02 on z. The inactive item is still listed and the top is
    // unchanged, so no level was gathered again.
    Fill(4.31f, 4.32f, 4.71f, 4.72f);
    EXPECT_EQ(CachedInstances().count(near), 1u);
    EXPECT_EQ(m_cache->m_top, top);

    // A new collision-geometry generation rebuilds from level 0.
    RaiseCollisionGeometryGeneration();
    Fill(4.31f, 4.32f, 4.71f, 4.72f);
    EXPECT_EQ(CachedInstances().count(near), 0u);
    EXPECT_TRUE(m_cache->IsCurrent());
}

// Two items are switched off without telling the cache. One that stays listed belongs to a kept
// level, and one that is missing belongs to a level gathered again.
TEST_F(ScratchStackFill, LeavingTheDeepRectanglesRebuildsOnlyTheLevelsBelowTheOneStillHoldingTheBox)
{
    m_writer.SetMaxDepth(4);
    const uint16_t rootItem = AddInstance(8.0f, 8.0f, 7.0f);  // only the root's loose cell holds it
    const uint16_t ahead = AddInstance(6.2f, 4.5f, 0.2f);
    Attach();
    Fill(4.3f, 4.3f, 4.7f, 4.7f);
    ASSERT_EQ(CachedInstances().count(rootItem), 1u);
    m_scene.SetInactive(rootItem, true);
    m_scene.SetInactive(ahead, true);
    // Level 0's rectangle is -8-8: the moved box stays in it and leaves the deeper ones.
    ASSERT_TRUE(m_cache->m_rects[0].Contains(6.0f, 4.3f, 6.4f, 4.7f));
    ASSERT_FALSE(m_cache->m_rects[m_cache->m_top].Contains(6.0f, 4.3f, 6.4f, 4.7f));
    Fill(6.0f, 4.3f, 6.4f, 4.7f);
    EXPECT_EQ(CachedInstances().count(rootItem), 1u);  // level 0 kept
    EXPECT_EQ(CachedInstances().count(ahead), 0u);     // deeper levels rebuilt with the change

    // `ahead` is switched on again to show that this box does find it when active, so its absence
    // above came from the rebuild seeing it inactive. `rootItem` is still inactive and disappears
    // once the new generation makes level 0 rebuild.
    m_scene.SetInactive(ahead, false);
    RaiseCollisionGeometryGeneration();
    Fill(6.0f, 4.3f, 6.4f, 4.7f);
    EXPECT_EQ(CachedInstances().count(rootItem), 0u);
    EXPECT_EQ(CachedInstances().count(ahead), 1u);
}

TEST_F(ScratchStackFill, BodiesThatMeetNoStaticGroupGetAnEmptyCache)
{
    AddInstance(4.5f, 4.5f, 0.2f, false);
    Attach();
    Fill(4.0f, 4.0f, 5.0f, 5.0f);
    // Shows that the box finds the item, so the zeros further down come from the body's settings
    // and not from the place.
    ASSERT_EQ(m_cache->GetItemCount(), 1);
    const int32_t group = m_scene.Body().m_collisionGroup;
    // With the body's pairs with groups 0 and 3 both at 0 there is nothing static for it to meet.
    // The box has not moved, yet the earlier result must not be reused. Setting one pair to 2 is
    // enough to bring the item back.
    m_scene.World().SetGroupPair(group, 0, 0);
    m_scene.World().SetGroupPair(group, 3, 0);
    Fill(4.0f, 4.0f, 5.0f, 5.0f);
    EXPECT_EQ(m_cache->m_top, -1);
    EXPECT_EQ(m_cache->GetItemCount(), 0);

    m_scene.World().SetGroupPair(group, 3, 2);
    Fill(4.0f, 4.0f, 5.0f, 5.0f);
    EXPECT_EQ(m_cache->GetItemCount(), 1);
    // A body without a shape set gets no items either, although its group pair still allows them.
    m_scene.Body().m_shapeSet = nullptr;
    Fill(4.0f, 4.0f, 5.0f, 5.0f);
    EXPECT_EQ(m_cache->GetItemCount(), 0);
}

TEST_F(ScratchStackFill, AnExhaustedPoolDropsItemsAndFreedBlocksMakeRoomAgain)
{
    for (int32_t index = 0; index < 40; ++index)
        AddInstance(4.0f + 0.02f * float(index), 4.0f, 0.3f);
    Attach();
    std::vector<ScratchBlock*> others;
    // Takes every block, so the cache finds none left for its items.
    for (ScratchBlock* block = m_pool->Allocate(); block != nullptr; block = m_pool->Allocate())
        others.push_back(block);
    Fill(3.5f, 3.5f, 5.5f, 4.5f);
    EXPECT_EQ(m_cache->GetItemCount(), 0);

    // One free block holds 32 of the 40 items.
    m_pool->Free(others.back());
    others.pop_back();
    Fill(3.5f, 3.5f, 5.5f, 4.5f);
    // The box is the same as in the failed fill, so an incomplete result must not be reused: the
    // count goes from 0 to 32, with 8 items dropped, and reaches 40 once a second block can be
    // had.
    EXPECT_EQ(m_cache->GetItemCount(), ScratchStack::kItemsPerBlock);

    // Other caches let go of their levels: the same box is filled completely.
    for (ScratchBlock* block : others)
        m_pool->Free(block);
    Fill(3.5f, 3.5f, 5.5f, 4.5f);
    EXPECT_EQ(m_cache->GetItemCount(), 40);
}

// Both items are 14 wide, too large for a child cell, so the tree is a single node. Its bytes are
// edited after writing to place that root deeper than level 0.
TEST_F(ScratchStackFill, ARootBelowDepth0WaitsInTheQueueUntilItsLevel)
{
    AddInstance(8.0f, 8.0f, 7.0f);
    AddInstance(9.0f, 7.0f, 7.0f);
    std::vector<uint8_t> bytes = m_writer.Write();
    ASSERT_FALSE(bytes.empty());
    const QuadtreeHeader* const header =
        reinterpret_cast<const QuadtreeHeader*>(bytes.data() + offsetof(StaticRegionDescription, m_quadtree));
    ASSERT_EQ(header->m_nodeCount, 1u);
    // The root becomes a depth-2 cell (index 20, 20: 0-4 on both axes, loose -2-6).
    QuadtreeNode root;
    // The node is copied out, changed and copied back, which avoids relying on the alignment of
    // its bytes in the buffer.
    std::memcpy(&root, bytes.data() + header->m_nodes.m_offset, sizeof(root));
    root.m_level = 2;
    root.m_cellX = 20;
    root.m_cellZ = 20;
    std::memcpy(bytes.data() + header->m_nodes.m_offset, &root, sizeof(root));
    ASSERT_EQ(m_scene.AttachBytes(bytes), EQuadtreeCheck_Sound);

    Fill(1.0f, 1.0f, 2.0f, 2.0f);
    EXPECT_EQ(CachedInstances(), (std::multiset<uint16_t>{0, 1}));
    EXPECT_GE(m_cache->m_top, 2);
    // Item ends count across levels, so 0 here means that levels 0 and 1 are both empty and the
    // root's two items came in with level 2.
    EXPECT_EQ(m_cache->m_itemEnd[1], 0);
    // The items themselves reach over this box, but it lies outside the node's loose cell of -2 to
    // 6, and the cell decides whether the node is gathered.
    Fill(7.0f, 7.0f, 7.5f, 7.5f);
    EXPECT_EQ(m_cache->GetItemCount(), 0);
}
} // namespace
