// The ray walks through a region's quadtree, against a sphere segment test.
#include "StaticRegionTestScene.h"

#include "physics/collision/CollisionQuadtreeGather.h"
#include "physics/collision/CollisionQuadtreeRay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace
{
// One cell of 16 around a centre of 8 spans 0 to 16, which is why the random items below are
// placed between 0.5 and 15.5.
constexpr float kCell = 16.0f;
constexpr int32_t kCellsPerSide = 8;
constexpr float kCentre = 8.0f;
constexpr uint32_t kAllFlags = 0xFFFF;

// The length must not be zero, as it is the divisor. A unit direction makes distances along the
// ray plain world units.
Vector4 Direction(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length, 0.0f};
}

// Items are collected with AddSphere, written into a region by Attach, and then queried with Cast.
// Anything that changes the writer, such as SetMaxDepth, has to come before Attach. BruteForce
// gives the reference answer for comparison with the tree walk.
class RayWalk : public ::testing::Test
{
protected:
    uint16_t AddSphere(float x, float y, float z, uint16_t shapeSet = ETestShapeSet_Solid, bool prop = false,
                       float footprint = kTestSphereRadius)
    {
        // The returned index finds the block entry that a hit should name. The footprint goes only
        // into the item, so it can be wider than the sphere to keep the item high up in the tree.
        const uint16_t instance = uint16_t(m_scene.Block().Add({x, y, z, true, prop}));
        m_writer.AddItem({shapeSet, instance, x, z, footprint});
        return instance;
    }

    // A failed assertion here leaves only this method; the calling test goes on.
    void Attach() { ASSERT_EQ(m_scene.Attach(m_writer), EQuadtreeCheck_Sound); }

    QuadtreeRay Cast(const Vector4& origin, const Vector4& direction, float length, uint32_t mask = kAllFlags,
                     float radius = 0.0f)
    {
        // The whole ray is returned, not just its result, so tests can also look at the shortened
        // segment and the finished flag.
        QuadtreeRay ray;
        ray.Begin(origin, direction, length, mask, radius, &TestSphereSegment);
        CastRayThroughTree(m_scene.Region(), CollisionQuadtree::kRootNode, ray);
        return ray;
    }

    /// The nearest hit over every active item, as the walk should find it.
    QuadtreeRayResult BruteForce(const Vector4& origin, const Vector4& direction, float length, float radius,
                                 uint32_t kindMask = 3, bool byPropMask = false)
    {
        // The same TestItem is used as in the walk, over the item array from front to back. A
        // difference can then only come from which items the tree visits, or in what order.
        QuadtreeRay ray;
        ray.Begin(origin, direction, length, kAllFlags, radius, &TestSphereSegment);
        const CollisionQuadtree& tree = m_scene.Region().m_quadtree;
        for (uint32_t index = 0; index < tree.m_itemCount; ++index)
        {
            const QuadtreeItem& item = tree.m_items[index];
            const bool prop = m_scene.Block().IsPropIndex(item.m_instance);
            // Bit 2 of the mask admits props and bit 1 all other items, so the default of 3 admits
            // both.
            if (byPropMask && (kindMask & (prop ? 2u : 1u)) == 0)
                continue;
            ray.TestItem(m_scene.Region(), item);
        }
        return ray.m_result;
    }

    StaticRegionTestScene m_scene;
    StaticRegionWriter m_writer = StaticRegionWriter::Normal(kCell, kCellsPerSide, kCentre, kCentre);
};

void ExpectSameHit(const QuadtreeRayResult& walked, const QuadtreeRayResult& expected)
{
    // Distances are compared exactly, without a tolerance: the order in which items are tested
    // must not change the result.
    EXPECT_EQ(walked.m_status, expected.m_status);
    EXPECT_EQ(walked.m_distance, expected.m_distance);
    // A segment starting inside two shapes stops at whichever comes first.
    if (expected.m_distance > 0.0f)
    {
        EXPECT_EQ(walked.m_staticItem, expected.m_staticItem);
    }
    EXPECT_EQ(walked.m_passThroughDistance, expected.m_passThroughDistance);
}

TEST_F(RayWalk, FindsTheNearestItemOfAScatteredRegion)
{
    // A fixed seed, so that a failing cast can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(0.5f, 15.5f);
    std::uniform_real_distribution<float> height(-0.5f, 0.5f);
    m_writer.SetMaxDepth(5);
    for (int32_t index = 0; index < 120; ++index)
        AddSphere(place(random), height(random), place(random));
    Attach();

    // Rays may start up to 4 outside the cell on either side, so some enter it from beyond its
    // edge.
    std::uniform_real_distribution<float> start(-4.0f, 20.0f);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    std::uniform_real_distribution<float> radius(0.0f, 0.4f);
    int32_t hits = 0;
    for (int32_t cast = 0; cast < 300; ++cast)
    {
        const Vector4 origin{start(random), height(random), start(random), 1.0f};
        const Vector4 direction = Direction(turn(random), 0.05f * turn(random), turn(random));
        const float length = 2.0f + 10.0f * std::fabs(turn(random));
        // Every third cast sweeps a radius of up to 0.4; the others are thin rays.
        const float sweep = cast % 3 == 0 ? radius(random) : 0.0f;
        const QuadtreeRay walked = Cast(origin, direction, length, kAllFlags, sweep);
        SCOPED_TRACE(cast);
        ExpectSameHit(walked.m_result, BruteForce(origin, direction, length, sweep));
        hits += walked.m_result.m_status == EQuadtreeRayStatus_Hit ? 1 : 0;
    }
    // Without enough hits the comparison could pass on misses alone.
    EXPECT_GT(hits, 30);
}

TEST_F(RayWalk, AHitFillsTheResultAndShortensTheSegment)
{
    // The sphere's near side is at 5 - 0.5 = 4.5, the distance expected below.
    const uint16_t wall = AddSphere(5.0f, 0.0f, 2.0f);
    Attach();
    const QuadtreeRay ray = Cast({0.0f, 0.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 10.0f);
    const QuadtreeRayResult& result = ray.m_result;
    EXPECT_EQ(result.m_status, EQuadtreeRayStatus_Hit);
    EXPECT_FLOAT_EQ(result.m_distance, 4.5f);
    EXPECT_EQ(result.m_surface, kTestSolidSurface);
    EXPECT_FLOAT_EQ(result.m_normal.x, -1.0f);
    EXPECT_EQ(result.m_body, nullptr);
    EXPECT_EQ(result.m_staticItem, m_scene.Block().GetEntry(wall));
    EXPECT_EQ(result.m_shapeSet, m_scene.Region().GetItemShapeSet({ETestShapeSet_Solid, wall}));
    // The segment and its box now end at the hit, so items farther away can be culled.
    EXPECT_FLOAT_EQ(ray.m_end.x, 4.5f);
    EXPECT_FLOAT_EQ(ray.m_boxMax.x, 4.5f);
    // A hit at a positive distance does not end the walk, because a nearer item may still follow.
    EXPECT_FALSE(ray.m_finished);

    // This ray passes the sphere's centre at a distance of 3. A miss reports the full length,
    // surface -1 and a normal pointing up.
    const QuadtreeRay miss = Cast({0.0f, 0.0f, 5.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_EQ(miss.m_result.m_status, EQuadtreeRayStatus_NoHit);
    EXPECT_EQ(miss.m_result.m_distance, 10.0f);
    EXPECT_EQ(miss.m_result.m_surface, -1);
    EXPECT_EQ(miss.m_result.m_normal.y, 1.0f);
}

TEST_F(RayWalk, APassThroughSurfaceInFrontIsReportedBesideTheSolidHit)
{
    // The near sides lie at 2.5, 4.5 and 8.5. The first is reported as passed through, the second
    // stops the ray, and the third lies beyond the stop.
    AddSphere(3.0f, 0.0f, 2.0f, ETestShapeSet_PassThrough);
    AddSphere(5.0f, 0.0f, 2.0f);
    AddSphere(9.0f, 0.0f, 2.0f, ETestShapeSet_PassThrough);
    Attach();
    const QuadtreeRay forward = Cast({0.0f, 0.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 12.0f);
    EXPECT_FLOAT_EQ(forward.m_result.m_distance, 4.5f);
    EXPECT_FLOAT_EQ(forward.m_result.m_passThroughDistance, 2.5f);
    EXPECT_EQ(forward.m_result.m_surface, kTestSolidSurface);

    // From the other side the pass-through surface lies behind the wall: none is reported.
    const QuadtreeRay backward = Cast({7.0f, 0.0f, 2.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 12.0f);
    // From x 7 the wall's near side at 5.5 is 1.5 away, and the pass-through sphere's at 3.5 would
    // be 3.5 away.
    EXPECT_FLOAT_EQ(backward.m_result.m_distance, 1.5f);
    EXPECT_EQ(backward.m_result.m_passThroughDistance, QuadtreeRay::kNoPassThrough);
}

TEST_F(RayWalk, ARayStartingInsideAShapeStopsTheWalkAtOnce)
{
    // The sphere around the origin sits in the root (its footprint is written wide); the others below it.
    AddSphere(2.0f, 0.0f, 2.0f, ETestShapeSet_Solid, false, 7.0f);
    // These lie along the ray, so a walk that went on would have to test some of them.
    for (int32_t index = 0; index < 6; ++index)
        AddSphere(3.0f + float(index), 0.0f, 2.0f);
    Attach();
    // The counter is global, so calls made before this cast must not count.
    g_sphereTestCalls = 0;
    // The origin is 0.1 from the centre of a sphere of radius 0.5. Nothing can be nearer than
    // distance 0, so the walk ends after one test.
    const QuadtreeRay ray = Cast({2.1f, 0.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_EQ(ray.m_result.m_status, EQuadtreeRayStatus_Hit);
    EXPECT_EQ(ray.m_result.m_distance, 0.0f);
    EXPECT_TRUE(ray.m_finished);
    EXPECT_EQ(g_sphereTestCalls, 1);
}

TEST_F(RayWalk, VerticalRaysAreCulledByTheirBoxAlone)
{
    // The second sphere is 2.3 away in z and must not be hit by a ray straight down through the
    // first.
    const uint16_t below = AddSphere(6.3f, 0.0f, 9.7f);
    AddSphere(6.3f, 0.0f, 12.0f);
    Attach();
    const QuadtreeRay down = Cast({6.3f, 5.0f, 9.7f, 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 10.0f);
    EXPECT_EQ(down.m_result.m_staticItem, m_scene.Block().GetEntry(below));
    EXPECT_FLOAT_EQ(down.m_result.m_distance, 4.5f);
    EXPECT_TRUE(down.IsVertical());
    const QuadtreeRay nearlyDown =
        Cast({6.3f, 5.0f, 9.7f, 1.0f}, Direction(0.0005f, -1.0f, 0.0004f), 10.0f);
    // Over its length of 10 this ray drifts by only 0.005 in x and 0.004 in z, which still counts
    // as vertical.
    EXPECT_TRUE(nearlyDown.IsVertical());
    EXPECT_EQ(nearlyDown.m_result.m_staticItem, m_scene.Block().GetEntry(below));
}

TEST_F(RayWalk, ItemsAreTestedOnlyWhenActiveWithAShapeSetAndAMatchingFlag)
{
    const uint16_t noBit7 = AddSphere(3.0f, 0.0f, 2.0f, ETestShapeSet_NoBit7);
    // This sphere stands between the other two without a shape set. Every ray that gets past the
    // first must go through it to reach the wall.
    AddSphere(4.0f, 0.0f, 2.0f, ETestShapeSet_Missing);
    const uint16_t wall = AddSphere(6.0f, 0.0f, 2.0f);
    Attach();
    const Vector4 origin{0.0f, 0.0f, 2.0f, 1.0f};
    const Vector4 along{1.0f, 0.0f, 0.0f, 0.0f};
    // 0x80 is bit 7, which the nearest sphere lacks, so the ray goes on to the wall. Both carry
    // 0x100, so the nearest one wins below.
    EXPECT_EQ(Cast(origin, along, 10.0f, 0x80).m_result.m_staticItem, m_scene.Block().GetEntry(wall));
    EXPECT_EQ(Cast(origin, along, 10.0f, 0x100).m_result.m_staticItem, m_scene.Block().GetEntry(noBit7));
    m_scene.SetInactive(noBit7, true);
    EXPECT_EQ(Cast(origin, along, 10.0f, 0x100).m_result.m_staticItem, m_scene.Block().GetEntry(wall));
    m_scene.SetInactive(wall, true);
    // Only the item without a shape set is still active, and it gives no hit.
    EXPECT_EQ(Cast(origin, along, 10.0f, 0x100).m_result.m_status, EQuadtreeRayStatus_NoHit);
}

TEST_F(RayWalk, SeveralRaysInOneWalkAnswerAsTheyWouldAlone)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(0.5f, 15.5f);
    m_writer.SetMaxDepth(4);
    for (int32_t index = 0; index < 60; ++index)
        AddSphere(place(random), 0.0f, place(random));
    // Ray 0 will start at the centre of this sphere, so it is finished at distance 0 while the
    // other rays still have to be carried on through the tree.
    const float insideX = m_scene.Block().Get(7).m_x;
    const float insideZ = m_scene.Block().Get(7).m_z;
    Attach();

    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    std::vector<QuadtreeRay> rays(8);
    for (size_t index = 0; index < rays.size(); ++index)
    {
        const Vector4 origin = index == 0 ? Vector4{insideX, 0.0f, insideZ, 1.0f}
                                          : Vector4{place(random), 0.1f * turn(random), place(random), 1.0f};
        rays[index].Begin(origin, Direction(turn(random), 0.02f * turn(random), turn(random)), 8.0f, kAllFlags, 0.0f,
                          &TestSphereSegment);
    }
    CastRaysThroughTree(m_scene.Region(), CollisionQuadtree::kRootNode, rays.data(), int32_t(rays.size()));
    EXPECT_EQ(rays[0].m_result.m_distance, 0.0f);
    for (const QuadtreeRay& ray : rays)
    {
        // Begins anew from the stored origin and direction with the full length of 8, since the
        // shared walk may have shortened the segment.
        const QuadtreeRay alone = Cast(ray.m_origin, ray.m_direction, 8.0f);
        ExpectSameHit(ray.m_result, alone.m_result);
    }
}

TEST_F(RayWalk, GatherAndCastCollectsTheBoxAndTestsTheSegmentInOneWalk)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(0.5f, 15.5f);
    m_writer.SetMaxDepth(4);
    for (int32_t index = 0; index < 80; ++index)
        AddSphere(place(random), 0.0f, place(random), ETestShapeSet_Solid, index % 3 == 0);
    Attach();

    for (const uint32_t kindMask : {1u, 2u, 3u})
    {
        // The ray ends near x 13.0 and z 10.2, more than a sphere's radius inside the query box of
        // 14 by 12. Limiting the walk to that box therefore loses no hit.
        const Vector4 origin{1.0f, 0.0f, 3.0f, 1.0f};
        const Vector4 direction = Direction(1.0f, 0.0f, 0.6f);
        const QuadtreeBoxQuery query{nullptr, 0.0f, 0.0f, 14.0f, 12.0f, kindMask};
        std::vector<PairItem> items(kStaticCandidateCapacity);
        int32_t count = 0;
        QuadtreeRay ray;
        ray.Begin(origin, direction, 14.0f, kAllFlags, 0.0f, &TestSphereSegment);
        GatherAndCastThroughTree(m_scene.Region(), CollisionQuadtree::kRootNode, query, items.data(), count,
                                 kStaticCandidateCapacity, ray);

        std::vector<PairItem> expected(kStaticCandidateCapacity);
        int32_t expectedCount = 0;
        GatherStaticCandidates(m_scene.Region(), CollisionQuadtree::kRootNode, query, expected.data(), expectedCount,
                               kStaticCandidateCapacity);
        // The sets leave the order of gathering open. Because a set would hide an item gathered
        // twice, the counts are compared as well.
        std::set<const void*> gathered;
        std::set<const void*> wanted;
        for (int32_t index = 0; index < count; ++index)
            gathered.insert(items[size_t(index)].m_second);
        for (int32_t index = 0; index < expectedCount; ++index)
            wanted.insert(expected[size_t(index)].m_second);
        EXPECT_EQ(count, expectedCount);
        EXPECT_EQ(gathered, wanted);
        SCOPED_TRACE(kindMask);
        // The query's kind mask also holds for the ray in the combined walk, so the reference has
        // to leave out the same items.
        ExpectSameHit(ray.m_result, BruteForce(origin, direction, 14.0f, 0.0f, kindMask, true));
    }
}
} // namespace
