/*
 * Checks which candidates a broadphase box query yields, first for bodies and then for static
 * items with and without caches. Each query starts with BeginQuery and is drained through
 * FirstCandidate and NextCandidate until null; QueryBodies and StaticQueryScene::Run wrap that
 * loop. Bodies are found only after Refresh has taken in their endpoints, so the scenes call it
 * once everything is added. The two caches keep their contents between runs, so the later static
 * tests depend on the order of their queries.
 */
#include "physics/collision/Broadphase.h"

#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CandidateCacheGeneration.h"
#include "physics/world/PhysicsResult.h"
#include "physics/collision/ScratchStack.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{
// Runs a query without caches and returns the bodies in the order offered, duplicates included, so
// callers can compare sizes as well as sets. The probe may be null; each pair must then carry null
// as its first member.
std::vector<const PhysicsBody*> QueryBodies(Broadphase& phase, PhysicsBody* probe, const Vector4& boxMin,
                                            const Vector4& boxMax)
{
    phase.BeginQuery(probe, EBroadphaseQueryFlag_Bodies, boxMin, boxMax, nullptr, nullptr, false);
    std::vector<const PhysicsBody*> found;
    for (PairItem* item = phase.FirstCandidate(nullptr, nullptr); item != nullptr;
         item = phase.NextCandidate(nullptr, nullptr))
    {
        EXPECT_FALSE(item->IsStaticItem());
        EXPECT_EQ(item->m_first, probe);
        found.push_back(static_cast<const PhysicsBody*>(item->m_second));
    }
    return found;
}

TEST(BroadphaseBodyQuery, FindsBodiesOverlappingInXAndZWhateverTheirHeight)
{
    BroadphaseScene scene(8);
    PhysicsBody* high = scene.Add(0.0f, 500.0f, 0.0f);
    // The touching case further down puts a body's half width at 0.5, so this one starts at x 0.7
    // and overlaps a box ending at 1. The body at x 3 starts at 2.5 and misses it.
    PhysicsBody* low = scene.Add(1.2f, -500.0f, 0.0f);
    scene.Add(0.0f, 0.0f, 3.0f); // beside the box in z
    scene.Add(3.0f, 0.0f, 0.0f); // beside it in x
    scene.Phase().Refresh();
    PhysicsBody probe{};
    const std::vector<const PhysicsBody*> found =
        QueryBodies(scene.Phase(), &probe, {-1.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(std::set<const PhysicsBody*>(found.begin(), found.end()), (std::set<const PhysicsBody*>{high, low}));
    EXPECT_EQ(found.size(), 2u);
}

TEST(BroadphaseBodyQuery, StopsAfterFiftyBodies)
{
    BroadphaseScene scene(60);
    // The centres run from x 0 to 0.59, all inside the box, so only the result limit can shorten
    // the list.
    for (int i = 0; i < 60; ++i)
        scene.Add(0.01f * static_cast<float>(i), 0.0f, 0.0f);
    scene.Phase().Refresh();
    EXPECT_EQ(QueryBodies(scene.Phase(), nullptr, {-1.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}).size(),
              static_cast<size_t>(Broadphase::kBodyQueryResultCapacity));
}

TEST(BroadphaseBodyQuery, FindsNothingBeyondAnEndOfTheListsOrBeforeTheFirstRefresh)
{
    BroadphaseScene scene(8);
    scene.Add(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(QueryBodies(scene.Phase(), nullptr, {-1.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}).empty())
        << "a body's endpoints wait for the refresh";
    scene.Phase().Refresh();
    EXPECT_TRUE(QueryBodies(scene.Phase(), nullptr, {2.0f, 0.0f, -1.0f, 0.0f}, {3.0f, 0.0f, 1.0f, 0.0f}).empty());
    EXPECT_TRUE(QueryBodies(scene.Phase(), nullptr, {-1.0f, 0.0f, -3.0f, 0.0f}, {1.0f, 0.0f, -2.0f, 0.0f}).empty());
    EXPECT_EQ(QueryBodies(scene.Phase(), nullptr, {0.5f, 0.0f, 0.5f, 0.0f}, {3.0f, 0.0f, 3.0f, 0.0f}).size(), 1u)
        << "touching counts";
}

/// Whichever list end the search walks from, it finds what a look at every body finds.
TEST(BroadphaseBodyQuery, AgreesWithAFullSearchFromEveryListEnd)
{
    BroadphaseScene scene(40, 1.0f);
    // The fixed seed keeps the boxes the same from run to run, so a failing query number can be
    // reproduced.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> place(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.5f, 12.0f);
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < 40; ++i)
        bodies.push_back(scene.Add(place(random), 0.0f, place(random)));
    scene.Phase().Refresh();
    for (int query = 0; query < 400; ++query)
    {
        const Vector4 boxMin{place(random), 0.0f, place(random), 0.0f};
        const Vector4 boxMax{boxMin.x + size(random), 0.0f, boxMin.z + size(random), 0.0f};
        std::set<const PhysicsBody*> expected;
        for (const PhysicsBody* body : bodies)
        {
            // The comparisons include equality because touching counts as overlap, and y is left
            // out because the query ignores height.
            if (body->m_aabbMin.x <= boxMax.x && body->m_aabbMax.x >= boxMin.x && body->m_aabbMin.z <= boxMax.z &&
                body->m_aabbMax.z >= boxMin.z)
                expected.insert(body);
        }
        const std::vector<const PhysicsBody*> found = QueryBodies(scene.Phase(), nullptr, boxMin, boxMax);
        ASSERT_EQ(std::set<const PhysicsBody*>(found.begin(), found.end()), expected) << "query " << query;
        // The set comparison above hides repeats; equal sizes rule them out.
        ASSERT_EQ(found.size(), expected.size()) << "each body once";
    }
}

/// Items of a normal region and of a single-cell region around the origin, and a body there.
class StaticQueryScene : public BroadphaseRegionScene
{
public:
    StaticQueryScene()
    {
        // The tests name these items by instance number in the order added here: near is 0, far is
        // 1 and single is 2.
        const uint32_t near = AddInstance(5.0f, 0.0f, 5.0f);
        const uint32_t far = AddInstance(25.0f, 0.0f, 25.0f);
        const uint32_t single = AddInstance(5.5f, 0.0f, 5.0f);
        StaticRegionWriter normal = StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f);
        normal.AddItem(RegionItem(near, 5.0f, 5.0f));
        normal.AddItem(RegionItem(far, 25.0f, 25.0f));
        StaticRegionWriter singleCell = StaticRegionWriter::SingleCell(32.0f, 0.0f, 0.0f);
        singleCell.AddItem(RegionItem(single, 5.5f, 5.0f));
        EXPECT_EQ(Attach(normal), EPhysicsResult_Success);
        EXPECT_EQ(Attach(singleCell), EPhysicsResult_Success);
        // This body is also the probe that Run passes to BeginQuery. The body queries below still
        // expect one 'o' entry, so a probe standing in its own box is reported.
        m_body = Add(5.0f, 0.0f, 5.0f);
        Phase().Refresh();
        for (ScratchStack* cache : {&m_cache1, &m_cache2})
        {
            cache->Construct();
            cache->Reset();
        }
    }

    /// The instances of the static items a query yields, by source: 'b' item buffer, '1' and '2' the
    /// caches, and 'o' for bodies.
    std::multiset<std::pair<char, uint32_t>> Run(uint32_t flags, const Vector4& boxMin, const Vector4& boxMax,
                                                  ScratchStack* cache1, ScratchStack* cache2, bool cacheOnly)
    {
        Broadphase& phase = Phase();
        phase.BeginQuery(m_body, flags, boxMin, boxMax, cache1, cache2, cacheOnly);
        std::multiset<std::pair<char, uint32_t>> found;
        for (PairItem* item = phase.FirstCandidate(cache1, cache2); item != nullptr;
             item = phase.NextCandidate(cache1, cache2))
        {
            // The iteration state tells which source the current item came from, so it has to be
            // read before NextCandidate moves on.
            const int32_t state = phase.m_iteration.m_state;
            const char source = state == 1 ? 'b' : state == 2 ? '1' : state == 3 ? '2' : 'o';
            // Only a static item may be read as a QuadtreeItem. Bodies have no instance number and
            // get 999, which cannot be mistaken for the scene's 0 to 2.
            found.insert({source, item->IsStaticItem() ? static_cast<const QuadtreeItem*>(item->m_second)->m_instance
                                                       : 999u});
        }
        return found;
    }

    PhysicsBody* m_body = nullptr;
    ScratchStack m_cache1{};
    ScratchStack m_cache2{};
};

// This box holds instance 0 at x 5 and instance 2 at x 5.5, both at z 5, while instance 1 at 25
// stays outside.
const Vector4 kNearMin{4.5f, 0.0f, 4.5f, 0.0f};
const Vector4 kNearMax{5.5f, 0.0f, 5.5f, 0.0f};

TEST(BroadphaseStaticQuery, WithoutCachesEveryRegionIsAskedDirectly)
{
    StaticQueryScene scene;
    scene.m_body->SetCollisionGroup(9);
    scene.World().SetGroupPair(9, 0, PhysicsWorld::kGroupPairNever);
    scene.World().SetGroupPair(9, 3, PhysicsWorld::kGroupPairNever);
    // No body test without caches: the body's group, which meets no static group, does not matter.
    const auto found = scene.Run(EBroadphaseQueryFlag_StaticItems, kNearMin, kNearMax, nullptr, nullptr, false);
    EXPECT_EQ(found, (std::multiset<std::pair<char, uint32_t>>{{'b', 0}, {'b', 2}}));
}

TEST(BroadphaseStaticQuery, CacheOneTakesTheNormalRegionsAndCacheTwoTheSingleCellOnes)
{
    StaticQueryScene scene;
    EXPECT_EQ(scene.Run(EBroadphaseQueryFlag_All, kNearMin, kNearMax, &scene.m_cache1, nullptr, false),
              (std::multiset<std::pair<char, uint32_t>>{{'b', 2}, {'1', 0}, {'o', 999}}))
        << "without cache 2 the single-cell regions are asked directly";
    // With both caches given nothing comes from the item buffer: instance 0 arrives through cache
    // 1 and instance 2 through cache 2.
    EXPECT_EQ(scene.Run(EBroadphaseQueryFlag_StaticItems, kNearMin, kNearMax, &scene.m_cache1, &scene.m_cache2, false),
              (std::multiset<std::pair<char, uint32_t>>{{'1', 0}, {'2', 2}}));
}

TEST(BroadphaseStaticQuery, UseCacheOnlyReadsTheCachesAsTheyAre)
{
    StaticQueryScene scene;
    // Fills both caches from the near box; the cache-only run below has nothing else to read.
    scene.Run(EBroadphaseQueryFlag_StaticItems, kNearMin, kNearMax, &scene.m_cache1, &scene.m_cache2, false);
    const Vector4 farMin{24.5f, 0.0f, 24.5f, 0.0f};
    const Vector4 farMax{25.5f, 0.0f, 25.5f, 0.0f};
    // The box now lies around 25, yet the near items come back: a cache-only query does not test
    // cached items against its box.
    EXPECT_EQ(scene.Run(EBroadphaseQueryFlag_StaticItems, farMin, farMax, &scene.m_cache1, &scene.m_cache2, true),
              (std::multiset<std::pair<char, uint32_t>>{{'1', 0}, {'2', 2}}));
    // Without the cache-only flag the caches are filled again for the far box. Cache 1 now gives
    // instance 1, and cache 2 gives nothing because its region's only item is at x 5.5.
    EXPECT_EQ(scene.Run(EBroadphaseQueryFlag_StaticItems, farMin, farMax, &scene.m_cache1, &scene.m_cache2, false),
              (std::multiset<std::pair<char, uint32_t>>{{'1', 1}}));

    // Cache 1 has just been filled with instance 1, so the empty result below can only come from
    // the new generation.
    BumpGeometryGeneration();
    EXPECT_TRUE(scene.Run(EBroadphaseQueryFlag_StaticItems, farMin, farMax, &scene.m_cache1, &scene.m_cache2, true)
                    .empty())
        << "a cache from older static geometry is never read";
}

TEST(BroadphaseStaticQuery, AQueryForBodiesAloneEmptiesTheCaches)
{
    StaticQueryScene scene;
    scene.Run(EBroadphaseQueryFlag_StaticItems, kNearMin, kNearMax, &scene.m_cache1, &scene.m_cache2, false);
    // A top of -1 means an empty cache. Checking first that cache 1 holds something keeps the
    // later check on it from passing without any emptying.
    ASSERT_GE(scene.m_cache1.m_top, 0);
    EXPECT_EQ(scene.Run(EBroadphaseQueryFlag_Bodies, kNearMin, kNearMax, &scene.m_cache1, &scene.m_cache2, false),
              (std::multiset<std::pair<char, uint32_t>>{{'o', 999}}));
    EXPECT_EQ(scene.m_cache1.m_top, -1);
    EXPECT_EQ(scene.m_cache2.m_top, -1);
}
} // namespace
