/*
 * Casts level rays at items held in a static region and checks the nearest hit, once without
 * candidate caches and once with them. A scene object builds the region and owns both caches, and
 * the boolean test parameter decides whether its cast helper hands them over. Both runs are held
 * to the same expected results.
 */
#include "physics/queries/RayQuery.h"

#include "physics/collision/ScratchStack.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include <gtest/gtest.h>

namespace
{
/// A static region with one sphere item (radius 0.5) at (5, 0, 5), the detailed item (enclosing box,
/// spheres at x +-1) at (5, 0, 12), and candidate caches for the cached path.
class StaticRayScene : public BroadphaseRegionScene
{
public:
    StaticRayScene()
    {
        m_sphere = AddInstance(5.0f, 0.0f, 5.0f);
        m_detailed = AddInstance(5.0f, 0.0f, 12.0f);
        StaticRegionWriter region = StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f);
        region.AddItem(RegionItem(m_sphere, 5.0f, 5.0f));
        region.AddItem(RegionItem(m_detailed, 5.0f, 12.0f, EBroadphaseTestSet_Detailed, 2.0f));
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_EQ(Attach(region), EPhysicsResult_Success);
        Phase().Refresh();
        // The caches are prepared just once, so the three casts of a cached run reuse them with no
        // reset by the test in between.
        for (ScratchStack* cache : {&m_cache1, &m_cache2})
        {
            cache->Construct();
            cache->Reset();
        }
    }

    RayCastResult Cast(float z, bool cached)
    {
        const RayDescriptor ray{nullptr, {0.0f, 0.0f, z, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 20.0f, 0x7FFF};
        RayCastResult result{};
        World().RayCast(ray, result, 0, 0.0f, cached ? &m_cache1 : nullptr, cached ? &m_cache2 : nullptr, 0);
        return result;
    }

    uint32_t m_sphere = 0;
    uint32_t m_detailed = 0;
    ScratchStack m_cache1{};
    ScratchStack m_cache2{};
};

class StaticRay : public testing::TestWithParam<bool>
{
};

TEST_P(StaticRay, HitsStaticItemsThroughEitherPath)
{
    StaticRayScene scene;
    const bool cached = GetParam();
    const RayCastResult sphere = scene.Cast(5.0f, cached);
    EXPECT_EQ(sphere.m_status, EQuadtreeRayStatus_Hit);
    EXPECT_NEAR(sphere.m_distance, 4.5f, 1e-5f);
    // A static hit names its item through the instance block's entry and leaves the body null.
    EXPECT_EQ(sphere.m_body, nullptr);
    EXPECT_EQ(sphere.m_staticItem, scene.Block().GetEntry(scene.m_sphere));
    EXPECT_NEAR(sphere.m_normal.x, -1.0f, 1e-5f);

    // The detailed item: the enclosing box is entered at 3, its nearer detail sphere at 3.5.
    const RayCastResult detailed = scene.Cast(12.0f, cached);
    EXPECT_NEAR(detailed.m_distance, 3.5f, 1e-5f);
    EXPECT_EQ(detailed.m_shapeIndex, 1);
    EXPECT_EQ(detailed.m_staticItem, scene.Block().GetEntry(scene.m_detailed));

    // This ray passes between the sphere, which ends at z 5.5, and the detailed item centred at z
    // 12, so the distance stays the full length.
    const RayCastResult miss = scene.Cast(8.0f, cached);
    EXPECT_EQ(miss.m_status, EQuadtreeRayStatus_NoHit);
    EXPECT_FLOAT_EQ(miss.m_distance, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Paths, StaticRay, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& entry) { return entry.param ? "Cached" : "Uncached"; });
} // namespace
