/*
 * Checks how static regions enter and leave a broadphase: the grid placement worked out from a
 * region's cells, the region slots, and the geometry generation counter. Regions are built with a
 * writer, attached through the test scene, read back from the Broadphase members and removed by
 * key. The generation counter belongs to no single scene, so a test stores its value first and
 * compares against that instead of a fixed number.
 */
#include "physics/collision/BroadphaseWorldApi.h"

#include "physics/collision/CandidateCacheGeneration.h"
#include "physics/world/PhysicsResult.h"
#include "physics/collision/StaticRegion.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// A region of one item at (x, z) for a fresh instance.
StaticRegionWriter OneItemRegion(BroadphaseRegionScene& scene, StaticRegionWriter writer, float x, float z)
{
    // The instance comes first because the item is built from what AddInstance returns. Both get
    // the same x and z.
    writer.AddItem(RegionItem(scene.AddInstance(x, 0.0f, z), x, z));
    return writer;
}

TEST(StaticRegions, ANormalRegionPlacesTheNormalGridAroundTheWorldOrigin)
{
    BroadphaseRegionScene scene;
    const uint32_t generation = GetCollisionGeometryGeneration();
    ASSERT_EQ(scene.Attach(OneItemRegion(scene, StaticRegionWriter::Normal(64.0f, 6, 32.0f, 32.0f), 40.0f, 40.0f)),
              EPhysicsResult_Success);
    const Broadphase& phase = scene.Phase();
    // Half the grid's extent is 64 * 6 / 2 = 192, and one more cell of 64 puts the origin at -256.
    // The region's own centre of 32 plays no part.
    EXPECT_EQ(phase.m_normalGrid.m_originX, -(64.0f * 6.0f / 2.0f) - 64.0f);
    EXPECT_EQ(phase.m_normalGrid.m_originZ, -(64.0f * 6.0f / 2.0f) - 64.0f);
    EXPECT_EQ(phase.m_normalGrid.m_cellSize, 64.0f);
    EXPECT_EQ(phase.m_singleCellGrid.m_cellSize, 2.0f) << "the other grid keeps its place";
    EXPECT_EQ(GetCollisionGeometryGeneration(), generation + 1);
    EXPECT_TRUE(phase.m_regions[0].IsPresent());
    EXPECT_EQ(phase.m_regions[0].GetKey(), scene.Key(0));
}

TEST(StaticRegions, ASingleCellRegionPlacesItsGridTenCellsBelowItsCentre)
{
    BroadphaseRegionScene scene;
    ASSERT_EQ(scene.Attach(OneItemRegion(scene, StaticRegionWriter::SingleCell(16.0f, 100.0f, -50.0f), 104.0f, -46.0f)),
              EPhysicsResult_Success);
    const Broadphase& phase = scene.Phase();
    // Ten cells of 16 make 160, so the origin lands at x -60 and z -210.
    EXPECT_EQ(phase.m_singleCellGrid.m_originX, 100.0f - 160.0f);
    EXPECT_EQ(phase.m_singleCellGrid.m_originZ, -50.0f - 160.0f);
    EXPECT_EQ(phase.m_singleCellGrid.m_cellSize, 16.0f);
    EXPECT_EQ(phase.m_normalGrid.m_originX, -1.0f);
    EXPECT_TRUE(phase.m_regions[0].IsSingleCell());
}

TEST(StaticRegions, AFullTableAndRefusedDataAnswerOneAndChangeNothing)
{
    BroadphaseRegionScene scene; // two region slots
    // The same data goes in twice: equal regions each take a slot of their own.
    const StaticRegionWriter region = OneItemRegion(scene, StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f), 5.0f, 5.0f);
    ASSERT_EQ(scene.Attach(region), EPhysicsResult_Success);
    ASSERT_EQ(scene.Attach(region), EPhysicsResult_Success);
    const uint32_t generation = GetCollisionGeometryGeneration();
    // Cells of 8 would show in the grid if the region were applied before the lack of a slot is
    // noticed.
    EXPECT_EQ(scene.Attach(OneItemRegion(scene, StaticRegionWriter::Normal(8.0f, 2, 4.0f, 4.0f), 3.0f, 3.0f)),
              EPhysicsResult_Failure);
    EXPECT_EQ(scene.Phase().m_normalGrid.m_cellSize, 32.0f);
    EXPECT_EQ(GetCollisionGeometryGeneration(), generation);

    // A slot has to be free here, or the next refusal could come from the full table and not from
    // the data.
    ASSERT_EQ(RemoveStaticRegion(scene.World(), scene.Key(0)), EPhysicsResult_Success);
    std::vector<uint32_t> damaged(16, 0u); // no description tag
    EXPECT_EQ(AddStaticRegion(scene.World(), DataBounds(damaged.data(), damaged.size() * 4),
                              StaticInstanceTable{nullptr, &scene.Block()}),
              EPhysicsResult_Failure);
    EXPECT_FALSE(scene.Phase().m_regions[0].IsPresent()) << "the slot stays free";
}

TEST(StaticRegions, RemovalFreesTheFirstRegionWithTheKey)
{
    BroadphaseRegionScene scene;
    ASSERT_EQ(scene.Attach(OneItemRegion(scene, StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f), 5.0f, 5.0f)),
              EPhysicsResult_Success);
    ASSERT_EQ(scene.Attach(OneItemRegion(scene, StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f), 6.0f, 6.0f)),
              EPhysicsResult_Success);
    const uint32_t generation = GetCollisionGeometryGeneration();
    EXPECT_EQ(RemoveStaticRegion(scene.World(), nullptr), EPhysicsResult_Failure) << "free slots have no key";
    // A non-null address that no region was attached under.
    EXPECT_EQ(RemoveStaticRegion(scene.World(), &scene), EPhysicsResult_Failure);
    EXPECT_EQ(GetCollisionGeometryGeneration(), generation);

    EXPECT_EQ(RemoveStaticRegion(scene.World(), scene.Key(1)), EPhysicsResult_Success);
    // The other region keeps its slot; the slots are not closed up.
    EXPECT_TRUE(scene.Phase().m_regions[0].IsPresent());
    EXPECT_FALSE(scene.Phase().m_regions[1].IsPresent());
    EXPECT_EQ(GetCollisionGeometryGeneration(), generation + 1);
    // The key went with the slot, so removing it again fails.
    EXPECT_EQ(RemoveStaticRegion(scene.World(), scene.Key(1)), EPhysicsResult_Failure);
}

TEST(StaticRegions, BumpingTheGenerationRaisesItByOne)
{
    const uint32_t generation = GetCollisionGeometryGeneration();
    BumpGeometryGeneration();
    EXPECT_EQ(GetCollisionGeometryGeneration(), generation + 1);
}
} // namespace
