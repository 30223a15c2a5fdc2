/*
 * Builds the demo layout, attaches its ground chunks to a chunk manager and asks the ground
 * service for heights, surfaces and normals at many points. The expected answers come from the
 * same table the builder reads, so the tests compare the stored ground with its source. The
 * fixture makes the manager first, then the ground service, and removes them in reverse. Further
 * tests put vehicles' height queries and falling physics bodies on the same ground, look at the
 * kinds of cell chosen, and check the table parser's refusals.
 */
#include "core/files/ChunkArchive.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/physics/CollisionTestBodies.h"
#include "tests/support/world/DemoLayoutImage.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoLayoutData.h"
#include "tools/content/DemoRing.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundBspVehicleGround.h"
#include "world/static/GroundDataChunk.h"
#include "world/static/GroundGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Tight enough to hold flat ground to its stored height; the hill's slopes are compared with a
// wider tolerance of their own.
constexpr float kDemoGroundTolerance = 1e-4f;
// Queries look downwards from here, so the height has to be above all the ground that is asked
// for.
constexpr float kDemoAskFrom = 50.0f;

/// The demo city's layout as the builder writes it, every region's ground chunk attached to the
/// ground data manager's handlers, and the ground service made and entered.
class DemoGroundFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, m_table, error)) << error;
        ASSERT_TRUE(m_layout.Build(TAMSOL_DATA_SRC_DIR, error)) << error;
        m_manager = StoreCreatedServiceInSlot<ChunkManager>(EService_GroundDataManager);
        ASSERT_NE(m_manager, nullptr);
        for (const DemoLayoutImage::Block& block : m_layout.Blocks())
            for (uint32_t j = 0; j < block.m_archive->EntryCount(); ++j)
                if (block.m_archive->EntryTag(j) == LevelChunkKinds::kGrtd)
                {
                    // A new handler is asked for with each ground chunk, so every region's chunk
                    // is attached to the handler it was given.
                    ChunkInterface* const handler = m_manager->GetChunkInterface();
                    ASSERT_NE(handler, nullptr);
                    handler->AttachChunk(*block.m_archive, j);
                    ++m_groundChunks;
                }
        // Made once the chunks are attached, and entered before any test asks it for ground.
        m_ground = StoreCreatedService<GroundBsp>(EWorldService_GroundBsp);
        ASSERT_NE(m_ground, nullptr);
        m_ground->Enter();
    }

    void TearDown() override
    {
        // The ground service goes before the manager whose chunks it reads.
        DestroyService<GroundBsp>(EWorldService_GroundBsp);
        DestroyServiceInSlot<ChunkManager>(EService_GroundDataManager);
    }

    // Declared first and so destroyed last: the registry scope is still in place while the layout
    // and the tables are torn down.
    ServiceRegistryScope m_registry;
    DemoGroundData::Table m_table;
    DemoLayoutImage m_layout;
    // This pointer and the next are borrowed: the services are created through the registry and
    // destroyed in TearDown.
    ChunkManager* m_manager = nullptr;
    GroundBsp* m_ground = nullptr;
    uint32_t m_groundChunks = 0;
};

/// Whether the point lies within a centimetre of a line where the table's surfaces change.
bool NearDemoGroundEdge(const DemoGroundData::Table& table, float x, float z)
{
    // The larger of |x| and |z| is constant along a square, so d is the distance from the ring's
    // centre line. With a half side of 424, the points (430, 0) and (0, -418) both give 6.
    const float d = std::fabs(std::max(std::fabs(x), std::fabs(z)) - table.m_ringHalfSide);
    // The surface changes at two distances, road to kerb and kerb to pavement, and d is unsigned,
    // so both the inner and the outer edges are caught.
    return std::fabs(d - table.m_roadHalfWidth) < 0.01f ||
           std::fabs(d - table.m_roadHalfWidth - table.m_kerbWidth) < 0.01f;
}
} // namespace

TEST_F(DemoGroundFixture, EveryRegionHasGroundAndItLaysTheTablesSurfacesAcrossTheRing)
{
    // One ground chunk for each region of the three by three grid.
    EXPECT_EQ(m_groundChunks, 9u);
    int counts[DemoGroundData::ESurface_Count] = {};
    int harbour = 0;
    // Lines across each side of the ring, away from its corners, through tree and split cells.
    for (const float along : {-300.0f, -37.5f, 0.0f, 123.25f, 370.0f})
        for (float across = -470.0f; across <= 470.0f; across += 0.125f)
            for (const bool acrossX : {true, false})
            {
                // Each pair is used twice with its axes swapped, so the lines cross all four sides
                // of the ring. The step of 0.125 is exact in binary, and the sum does not drift
                // over the 7521 samples of a line.
                const float x = acrossX ? across : along;
                const float z = acrossX ? along : across;
                float hillHeight = 0.0f;
                // On an edge rounding could pick either surface, so points there are passed over.
                // The hill has heights of its own and is tested separately.
                if (NearDemoGroundEdge(m_table, x, z) || m_table.OnHill(x, z, hillHeight) != 0)
                    continue;
                const DemoGroundData::ESurface expected = m_table.SurfaceAt(x, z);
                const GroundQueryResult& result = m_ground->QueryGround(Vector4(x, kDemoAskFrom, z, 1.0f));
                // The basin takes precedence over the table's surface, so it is handled before the
                // surface checks and its points are left out of the counts.
                if (DemoRing::InHarbour(x, z))
                {
                    // The harbour basin: its floor, and the water's surface above it.
                    ASSERT_NEAR(result.m_groundHeight, DemoRing::kHarbourFloorY, kDemoGroundTolerance)
                        << x << ", " << z;
                    ASSERT_NEAR(result.m_type17Height, DemoRing::kHarbourWaterY, kDemoGroundTolerance)
                        << x << ", " << z;
                    ++harbour;
                    continue;
                }
                ASSERT_EQ(result.m_surfaceType, m_table.m_surfaces[expected].m_type) << x << ", " << z;
                // Compared with the stored height, not the one written in the table, because
                // storing rounds it: the check at the end of this test allows up to 0.5 / 29,
                // about 0.017, for that.
                ASSERT_NEAR(result.m_groundHeight, DemoGroundData::StoredHeight(m_table, expected),
                            kDemoGroundTolerance)
                    << x << ", " << z;
                ASSERT_FLOAT_EQ(result.m_normal.y, 1.0f);
                ++counts[expected];
            }
    // Points can be passed over above, so this makes sure that each surface was met at least once.
    for (const int count : counts)
        EXPECT_GT(count, 0);
    EXPECT_GT(harbour, 0) << "the lines cross the harbour";
    // The kerb stands above the road by about the table's 0.15 m.
    EXPECT_NEAR(DemoGroundData::StoredHeight(m_table, DemoGroundData::ESurface_Kerb) -
                    DemoGroundData::StoredHeight(m_table, DemoGroundData::ESurface_Road),
                0.15f, 0.5f / 29.0f);
}

// Along the hill and across its edges: the ground rises one in twelve, runs level and falls again,
// with the slope's normal, without a step where one cell meets the next.
TEST_F(DemoGroundFixture, TheHillRisesAndFallsOneInTwelveWithoutASeam)
{
    ASSERT_TRUE(m_table.HasHill());
    const DemoGroundData::Table::Hill& hill = m_table.m_hill;
    const float x = 0.5f * (hill.m_west + hill.m_east) + 0.3f;
    // Length of the vector (1, rise / run), used to bring the normal to unit length. One in twelve
    // gives the root of 1 + 1 / 144, about 1.0035.
    const float length = std::sqrt(1.0f + (hill.m_rise / hill.m_run) * (hill.m_rise / hill.m_run));
    float previous = 0.0f;
    // Indexed by what OnHill returns: 0 off the hill, 1 rising, 2 the level top, 3 falling.
    int parts[4] = {};
    // Walks along z from 8 m before the foot to 8 m past the far end, so both joins with the
    // pavement are crossed.
    for (float z = hill.m_foot - 8.0f; z < hill.m_foot + 2.0f * hill.m_run + hill.m_top + 8.0f; z += 0.25f)
    {
        float expected = 0.0f;
        const int32_t part = m_table.OnHill(x, z, expected);
        ++parts[part];
        // Off the hill OnHill's height is not used; the pavement's stored height is expected
        // instead.
        if (part == 0)
            expected = DemoGroundData::StoredHeight(m_table, DemoGroundData::ESurface_Pavement);
        const GroundQueryResult& result = m_ground->QueryGround(Vector4(x, kDemoAskFrom, z, 1.0f));
        ASSERT_NEAR(result.m_groundHeight, expected, 0.03f) << z;
        ASSERT_EQ(result.m_surfaceType, m_table.m_surfaces[DemoGroundData::ESurface_Pavement].m_type) << z;
        // Ground that rises towards +z has a normal leaning towards -z, and falling ground the
        // opposite. At one in twelve this is about -0.083 going up, 0.083 coming down and 0 on the
        // level.
        const float normalZ =
            part == 1 ? -hill.m_rise / hill.m_run / length : (part == 3 ? hill.m_rise / hill.m_run / length : 0.0f);
        ASSERT_NEAR(result.m_normal.z, normalZ, 1e-3f) << z;
        // The first sample has no real predecessor, since previous starts at 0. The comparison
        // begins a metre into the walk, still on the level pavement.
        if (z > hill.m_foot - 7.0f)
        {
            // One step of 0.25 m may change the height by 0.25 / 12, about 0.021, plus the 0.03
            // allowed for storage. A larger change is a seam between cells.
            ASSERT_LT(std::fabs(result.m_groundHeight - previous), 0.25f * hill.m_rise / hill.m_run + 0.03f) << z;
        }
        previous = result.m_groundHeight;
    }
    for (const int count : parts)
        EXPECT_GT(count, 0);
    // One metre past the end of the rise is on the level top, where the tight tolerance applies.
    EXPECT_NEAR(m_ground->QueryGround(Vector4(x, kDemoAskFrom, hill.m_foot + hill.m_run + 1.0f, 1.0f)).m_groundHeight,
                hill.m_rise, 1e-4f)
        << "the top lies at the hill's height";
}

TEST_F(DemoGroundFixture, TheUnderpassFloorLiesUnderTheRoadAndRunsOnUnderItsRamps)
{
    const float x = DemoRing::kUnderpassX + 1.3f;
    const float floor = DemoRing::kUnderpassFloorY;
    // Distances are taken along z from the underpass's centre: the covered part ends at mouth and
    // the ramps end at top.
    const float mouth = DemoRing::kUnderpassHalfLength;
    const float top = mouth + DemoRing::kUnderpassRampLength;
    // Under each ramp (whose deck is a box of the static world) the passage's floor runs on.
    for (const float side : {1.0f, -1.0f})
        for (float along = mouth + 0.25f; along < top; along += 1.5f)
        {
            const float z = DemoRing::kUnderpassZ + side * along;
            const GroundQueryResult& result = m_ground->QueryGround(Vector4(x, kDemoAskFrom, z, 1.0f));
            ASSERT_NEAR(result.m_groundHeight, floor, kDemoGroundTolerance) << side << " " << along;
            // The builder's own height function has to agree with the ground read back, so other
            // content placed by it lands on the real floor.
            EXPECT_NEAR(DemoGroundData::GroundHeight(m_table, x, z), floor, kDemoGroundTolerance);
            EXPECT_EQ(result.m_surfaceType, m_table.m_surfaces[DemoGroundData::ESurface_Road].m_type);
        }
    // Across the covered passage: from above the road, the kerbs and the pavement as ever; from
    // inside the passage, its floor.
    for (float along = -mouth + 0.25f; along < mouth; along += 0.5f)
    {
        const float z = DemoRing::kUnderpassZ + along;
        if (NearDemoGroundEdge(m_table, x, z))
            continue;
        const DemoGroundData::ESurface surface = m_table.SurfaceAt(x, z);
        // The same x and z are asked twice from different heights. From 50 the first ground below
        // is the road's level; from a metre above the passage floor it is the floor, so both
        // layers have to be stored.
        ASSERT_NEAR(m_ground->GetHeightBelow(Vector4(x, kDemoAskFrom, z, 1.0f)),
                    DemoGroundData::StoredHeight(m_table, surface), kDemoGroundTolerance)
            << along;
        ASSERT_NEAR(m_ground->GetHeightBelow(Vector4(x, floor + 1.0f, z, 1.0f)), floor, kDemoGroundTolerance) << along;
    }
    // Beside the ramps the pavement stands where it did.
    for (const float dx : {-DemoRing::kUnderpassHalfWidth - 1.0f, DemoRing::kUnderpassHalfWidth + 1.0f})
        EXPECT_NEAR(m_ground->GetHeightBelow(
                        Vector4(DemoRing::kUnderpassX + dx, kDemoAskFrom, DemoRing::kUnderpassZ + mouth + 20.0f, 1.0f)),
                    DemoGroundData::StoredHeight(m_table, DemoGroundData::ESurface_Pavement), kDemoGroundTolerance);
}

TEST_F(DemoGroundFixture, TheWholeCityHasGroundAndNothingBeyondIt)
{
    // Steps of 37 and 41 share no factor with an 8 m cell, so the samples fall at varying places
    // within the cells and do not repeat one spot.
    for (float x = -1151.5f; x < 1152.0f; x += 37.0f)
        for (float z = -1151.5f; z < 1152.0f; z += 41.0f)
            ASSERT_NE(m_ground->GetHeightBelow(Vector4(x, kDemoAskFrom, z, 1.0f)), GroundBsp::kNoGround)
                << x << ", " << z;
    // Half a metre past the city's edge at 1152 there is no ground; the next check does the same
    // on the opposite side of the other axis.
    EXPECT_EQ(m_ground->GetHeightBelow(Vector4(1152.5f, kDemoAskFrom, 0.0f, 1.0f)), GroundBsp::kNoGround);
    EXPECT_EQ(m_ground->GetHeightBelow(Vector4(0.0f, kDemoAskFrom, -1152.5f, 1.0f)), GroundBsp::kNoGround);
}

TEST_F(DemoGroundFixture, VehiclesFindTheSameGroundAsTheGroundQuery)
{
    GroundBspVehicleGround vehicleGround;
    // A point on the road, one on the pavement and one outside the city, so that the answer for
    // missing ground has to match as well.
    for (const Vector4& point : {Vector4(424.0f, kDemoAskFrom, 10.0f, 1.0f), Vector4(24.0f, kDemoAskFrom, 32.0f, 1.0f),
                                 Vector4(1152.5f, kDemoAskFrom, 0.0f, 1.0f)})
    {
        const HeightGuard::Heights heights = vehicleGround.QueryHeights(point);
        EXPECT_EQ(heights.m_ground, m_ground->GetHeightBelow(point)) << point.x;
        // Reads the result left by the GetHeightBelow call just above, so the two checks have to
        // stay in this order.
        EXPECT_EQ(heights.m_second, m_ground->GetResult().m_type17Height) << point.x;
    }
}

TEST_F(DemoGroundFixture, ABoxDroppedOnTheRoadAndThePavementRestsAtGroundHeight)
{
    PhysicsWorldService physics;
    physics.Initialise(1.0f / 120.0f);
    PhysicsWorld* const world = physics.GetWorld();
    ASSERT_NE(world, nullptr);
    // Ties the physics world to the ground service. Nothing else is put in this world for the
    // boxes to rest on.
    world->SetGroundCallback(&GroundBsp::PhysicsGround);
    constexpr float kHalf = 0.5f;
    // A group the game's settings let respond to the ground.
    constexpr int32_t kDroppedGroup = 5;
    TestShapeSet set;
    set.Add(ECollisionShapeKind_Box, {kHalf, kHalf, kHalf, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 1);
    struct Drop
    {
        float m_x;
        float m_z;
        DemoGroundData::ESurface m_surface;
    };
    const Drop drops[] = {{424.0f, 10.0f, DemoGroundData::ESurface_Road},
                          {24.0f, 32.0f, DemoGroundData::ESurface_Pavement},
                          {-100.0f, -424.0f, DemoGroundData::ESurface_Road}};
    std::vector<PhysicsBody*> bodies;
    for (const Drop& drop : drops)
    {
        // Confirms that the table still has the expected surface here, so a moved road fails at
        // this point and not as an odd resting height.
        ASSERT_EQ(m_table.SurfaceAt(drop.m_x, drop.m_z), drop.m_surface);
        PhysicsBody* body = nullptr;
        // The body starts with its centre at 2, so the box's underside is at 1.5, clear of the
        // ground.
        ASSERT_EQ(world->AddBody(&set.m_set, {drop.m_x, 2.0f, drop.m_z, 0.0f}, Quaternion::Identity(), body), 2);
        body->SetMass(1.0f);
        body->SetInertia({1.0f, 1.0f, 1.0f, 0.0f});
        body->SetCollisionGroup(kDroppedGroup);
        bodies.push_back(body);
    }
    // Three seconds in all, to let the boxes fall and settle before their heights are read.
    for (int second = 0; second < 3; ++second)
        world->Step(1.0f);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const float ground = DemoGroundData::StoredHeight(m_table, drops[i].m_surface);
        // The position is the box's centre, which rests half an edge above the ground: ground at
        // -0.15 puts it at 0.35.
        EXPECT_NEAR(bodies[i]->GetPosition().y, ground + kHalf, 0.05f) << "drop " << i;
    }
    // The shape set is declared after the physics service and so is destroyed before it. The
    // bodies made from it are removed while it still exists.
    for (PhysicsBody* body : bodies)
        world->RemoveBody(body);
}

TEST_F(DemoGroundFixture, TheRoadsEdgesAreTreeCellsAndItsCornersSplitCells)
{
    // Asks each handler's grid in turn and names the first cell found; a point that no chunk
    // covers gives "Unknown".
    const auto kindAt = [&](float x, float z) {
        for (uint32_t i = 0; i < m_manager->HandlerCount(); ++i)
        {
            // The cast gives null for a handler that is not a ground chunk, and such a handler is
            // passed over.
            const auto* chunk = dynamic_cast<const GroundDataChunk*>(m_manager->Handler(i));
            const GroundCellHit hit = chunk != nullptr ? chunk->Grid().FindCell(x, z, false) : GroundCellHit{};
            if (hit.m_kind >= 0)
                return std::string(GroundCellKindName(hit.m_kind));
        }
        return std::string("Unknown");
    };
    EXPECT_EQ(kindAt(0.0f, 0.0f), "One Plane");
    EXPECT_EQ(kindAt(410.0f, 0.0f), "One Plane"); // pavement
    EXPECT_EQ(kindAt(420.0f, 0.0f), "Tree");      // kerb | road
    EXPECT_EQ(kindAt(428.0f, 0.0f), "Tree");      // road | kerb
    EXPECT_EQ(kindAt(0.0f, -420.0f), "Tree");
    // Two sides of the ring meet here, so the surfaces change along both x and z within the cell.
    EXPECT_EQ(kindAt(-420.0f, 420.0f), "Split"); // a corner of the ring
    EXPECT_EQ(kindAt(2000.0f, 0.0f), "Unknown");
}

TEST(DemoGroundTable, BadTablesAreRefusedNamingTheLine)
{
    const std::string surfaces = "Surface road 1 -0.15\nSurface kerb 2 0\nSurface pavement 3 0\n";
    const struct
    {
        std::string m_text;
        const char* m_line;
    } bad[] = {
        {surfaces + "CellSize 7\n", "line 4:"},
        // The ring comes from the ring's table, never from the text.
        {surfaces + "Ring 424 6 2\n", "line 4:"},
        {"Surface road 1 -0.15\nSurface gravel 2 0\n", "line 2:"},
        {"Surface road 99 0\n", "line 1:"},
        {"Surface road 1 0\nCellSize 8\n", "line 2:"},
        {surfaces + "Trees 3\n", "line 4:"},
    };
    for (const auto& table : bad)
    {
        DemoGroundData::Table parsed;
        std::string error;
        EXPECT_FALSE(DemoGroundData::ParseTable(table.m_text, parsed, error)) << table.m_text;
        EXPECT_NE(error.find(std::string("ground.txt ") + table.m_line), std::string::npos) << error;
    }
    DemoGroundData::Table parsed;
    std::string error;
    // The three surfaces alone are accepted, which shows that the cases built on them fail because
    // of the added line.
    EXPECT_TRUE(DemoGroundData::ParseTable(surfaces, parsed, error)) << error;
    // The text gives no cell size, so this is the default.
    EXPECT_EQ(parsed.m_cellSize, 8.0f);
    EXPECT_EQ(parsed.SurfaceAt(424.0f, 0.0f), DemoGroundData::ESurface_Road);
    // Uses a negative z to show that distance from the ring counts on every side: 431 is 7 from
    // the centre line at 424, past the road but still on the kerb.
    EXPECT_EQ(parsed.SurfaceAt(0.0f, -431.0f), DemoGroundData::ESurface_Kerb);
    EXPECT_EQ(parsed.SurfaceAt(0.0f, 0.0f), DemoGroundData::ESurface_Pavement);
}
