// The demo city table and what the builder lays from it: ground tiles that cover every region
// once with the ground table's surfaces, buildings off the ring road, and the table's refusals.
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoRing.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Loads the city and ground tables from the source data and compares what the builder lays region
// by region with the ground's own surface and height lookups. The fixture reads both tables before
// each of its tests, and its helpers turn a region into placements and a point into the tiles over
// it. Those helpers count on a region's tiles coming first in its list, with props and other
// pieces after them. A second group needs no data files: it adds one bad row to a small valid
// table and looks for the parser's message. The last test unpacks the entity records byte by byte.
constexpr uint32_t kCityGridSize = 3;
// Regions are numbered 0 to 8. The loops and the builder calls share this grid, so a changed side
// length moves both together.
constexpr uint32_t kCityRegions = kCityGridSize * kCityGridSize;

class DemoCityTableFixture : public ::testing::Test
{
protected:
    // A failed ASSERT here ends the set-up and gtest skips the test body, so no test runs on a
    // half-read table.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_city, error)) << error;
        ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, m_ground, error)) << error;
    }

    /// Region n's placements as the builder lays them, and its tile and prop counts.
    std::vector<DemoCityData::Placement> RegionPlacements(uint32_t region, uint32_t& tiles, uint32_t& props) const
    {
        std::vector<DemoCityData::Placement> placements;
        std::string error;
        // EXPECT, since gtest's ASSERT macros return void and can't stand in a function with a
        // result. After a refusal the test still goes on, with whatever the builder left in the
        // list.
        EXPECT_TRUE(
            DemoCityData::RegionPlacements(m_city, m_ground, region, kCityGridSize, placements, tiles, props, error))
            << error;
        return placements;
    }
    // For tests that look at tiles alone; the prop count is dropped.
    std::vector<DemoCityData::Placement> RegionPlacements(uint32_t region, uint32_t& tiles) const
    {
        uint32_t props = 0;
        return RegionPlacements(region, tiles, props);
    }

    /// The placements whose drawn top covers the point (x, z), as (model, height) pairs.
    std::vector<const DemoCityData::Placement*> Covering(const std::vector<DemoCityData::Placement>& placements,
                                                         uint32_t tiles, float x, float z) const
    {
        // The result points into the caller's placements, so that vector has to outlive it and
        // stay unchanged.
        std::vector<const DemoCityData::Placement*> covering;
        // Stops after the tiles: a building or prop standing on the ground would otherwise count
        // as a second cover.
        for (uint32_t i = 0; i < tiles; ++i)
        {
            const DemoCityData::Placement& p = placements[i];
            const DemoCityData::Model& model = m_city.m_models[p.m_model];
            // An odd number of quarter turns swaps the half sizes. A model of 6 by 24 turned once
            // or three times reaches 24 along x and 6 along z; turned twice it is back to 6 by 24.
            const bool turned = p.m_quarterTurns % 2 == 1;
            const float hx = turned ? model.m_halfZ : model.m_halfX;
            const float hz = turned ? model.m_halfX : model.m_halfZ;
            // Strict on both axes, so a point exactly on a shared edge lies under neither tile.
            // Callers have to pick points off the edges.
            if (std::fabs(x - p.m_x) < hx && std::fabs(z - p.m_z) < hz)
                covering.push_back(&p);
        }
        return covering;
    }

    DemoCityData::Table m_city;
    DemoGroundData::Table m_ground;
};
} // namespace

// Walks a coarse lattice over all nine regions, then a fine strip at the ring. Exactly one cover
// is wanted at each paved point, so a gap (0) and an overlap (2) both fail.
TEST_F(DemoCityTableFixture, EveryPointOfEveryRegionLiesUnderOneTileOfTheGroundsSurfaceAtItsHeight)
{
    size_t checked = 0;
    size_t hillChecked = 0;
    for (uint32_t region = 0; region < kCityRegions; ++region)
    {
        uint32_t tiles = 0;
        const std::vector<DemoCityData::Placement> placements = RegionPlacements(region, tiles);
        ASSERT_GT(tiles, 0u);
        EXPECT_LE(placements.size(), 4128u);
        // Proves the order that Covering relies on: the first entries, as many as the tile count,
        // are all tiles.
        for (uint32_t i = 0; i < tiles; ++i)
            ASSERT_EQ(m_city.m_models[placements[i].m_model].m_kind, DemoCityData::EModelKind_Tile);
        float west = 0.0f;
        float south = 0.0f;
        DemoGroundData::RegionCorner(region, kCityGridSize, west, south);
        // A lattice off every tile edge (tile edges lie on whole metres), denser across the ring.
        for (float z = south + 0.37f; z < south + DemoGroundData::kRegionSize; z += 12.0f)
            for (float x = west + 0.61f; x < west + DemoGroundData::kRegionSize; x += 12.0f)
            {
                const std::vector<const DemoCityData::Placement*> covering = Covering(placements, tiles, x, z);
                float rampHeight = 0.0f;
                // Ramps and harbour are settled before the cover count, because nothing may cover
                // them while every other point needs one tile.
                if (DemoGroundData::OnRamp(x, z, rampHeight))
                {
                    // The underpass's ramps are cut out of the ground: their decks are boxes.
                    ASSERT_TRUE(covering.empty()) << x << ", " << z;
                    continue;
                }
                if (DemoRing::InHarbour(x, z))
                {
                    // The harbour basin is not paved: its water shows.
                    ASSERT_TRUE(covering.empty()) << x << ", " << z;
                    continue;
                }
                ASSERT_EQ(covering.size(), 1u) << "region " << region << " at " << x << ", " << z;
                const DemoGroundData::ESurface surface = m_ground.SurfaceAt(x, z);
                ASSERT_EQ(m_city.m_models[covering[0]->m_model].m_surface, surface) << x << ", " << z;
                float hillHeight = 0.0f;
                // Asks at the tile's middle, not at the lattice point: a sloping tile is stored
                // with one height, the hill's height under its middle.
                if (m_ground.OnHill(covering[0]->m_x, covering[0]->m_z, hillHeight) != 0)
                {
                    // The hill's tiles lie at its height under their middles, tilted with its slopes.
                    float here = 0.0f;
                    // The part is taken at the point itself, which must be on the hill too. Part 2
                    // is the level one: tilt is zero there and nonzero on the other parts.
                    const int32_t part = m_ground.OnHill(x, z, here);
                    ASSERT_NE(part, 0) << x << ", " << z;
                    ASSERT_FLOAT_EQ(covering[0]->m_y, hillHeight);
                    ASSERT_EQ(covering[0]->m_tilt == 0.0f, part == 2) << x << ", " << z;
                    ++hillChecked;
                    continue;
                }
                // Off the hill the height depends on the surface alone.
                ASSERT_FLOAT_EQ(covering[0]->m_y, DemoGroundData::StoredHeight(m_ground, surface));
                ++checked;
            }
    }
    // Across the ring's south side and round its south-east corner, at half a metre.
    std::vector<DemoCityData::Placement> all;
    uint32_t tiles = 0;
    // The strip's points are looked up in the tiles of both regions at once, so a tile laid by
    // each of them over the same point shows as two covers.
    for (const uint32_t region : {7u, 8u})
    {
        uint32_t regionTiles = 0;
        const std::vector<DemoCityData::Placement> placements = RegionPlacements(region, regionTiles);
        // Only the tiles are copied, so the joined list holds nothing else and its count still
        // suits Covering.
        all.insert(all.begin() + tiles, placements.begin(), placements.begin() + regionTiles);
        tiles += regionTiles;
    }
    // Runs from -440.25 to -408.25, 65 rows of 8 points. Quarter metres keep clear of the
    // whole-metre tile edges and are exact in a float, so the steps don't drift.
    for (float z = -440.25f; z < -408.0f; z += 0.5f)
        for (const float x : {-300.25f, 0.25f, 383.75f, 384.25f, 417.25f, 423.75f, 431.25f, 440.25f})
        {
            const std::vector<const DemoCityData::Placement*> covering = Covering(all, tiles, x, z);
            ASSERT_EQ(covering.size(), 1u) << x << ", " << z;
            EXPECT_EQ(m_city.m_models[covering[0]->m_model].m_surface, m_ground.SurfaceAt(x, z)) << x << ", " << z;
        }
    // The skips above could hide a lattice that hardly meets plain ground. More than 36000 points
    // must have reached the height check.
    EXPECT_GT(checked, 9u * 4000u);
    EXPECT_GT(hillChecked, 10u) << "the lattice crosses the hill";
}

// Counts the placed pieces against the table's lists, then probes the ground under buildings and
// start points.
TEST_F(DemoCityTableFixture, BuildingsStandOnPavementEachInOneRegionAndTheStartIsOnTheRoad)
{
    uint32_t placed = 0;
    for (uint32_t region = 0; region < kCityRegions; ++region)
    {
        uint32_t tiles = 0;
        uint32_t props = 0;
        const std::vector<DemoCityData::Placement> placements = RegionPlacements(region, tiles, props);
        // What is left after tiles and props are the buildings, ramps, ramp walls, barriers and
        // signs. A piece laid in two regions, or in none, throws the sum off.
        placed += uint32_t(placements.size()) - tiles - props;
    }
    EXPECT_EQ(placed, m_city.m_buildings.size() + m_city.m_ramps.size() + m_city.m_rampWalls.size() +
                          m_city.m_barriers.size() + m_city.m_signs.size());
    for (const DemoCityData::Placement& building : m_city.m_buildings)
    {
        const DemoCityData::Model& model = m_city.m_models[building.m_model];
        EXPECT_EQ(model.m_kind, DemoCityData::EModelKind_Box);
        // Probes the four corners of a square round the building's middle. With a reach of 12 at
        // (100, 60) these are x 88 and 112 with z 48 and 72; the ground between them isn't looked
        // at.
        const float reach = DemoCityData::ReachOf(m_city, building);
        for (const float dx : {-reach, reach})
            for (const float dz : {-reach, reach})
                EXPECT_EQ(m_ground.SurfaceAt(building.m_x + dx, building.m_z + dz), DemoGroundData::ESurface_Pavement)
                    << model.m_name << " at " << building.m_x << ", " << building.m_z;
    }
    const float* start = DemoRing::kStartPosition;
    EXPECT_EQ(m_ground.SurfaceAt(start[0], start[2]), DemoGroundData::ESurface_Road);
    for (const DemoRing::StartPoint& point : DemoRing::kStartPoints)
    {
        // A prefix test: rfind from position 0 can only match at the start of the name. Start
        // points with other names are not held to the road.
        if (std::string(point.m_name).rfind("Ring road", 0) == 0)
        {
            EXPECT_EQ(m_ground.SurfaceAt(point.m_position[0], point.m_position[2]), DemoGroundData::ESurface_Road)
                << point.m_name;
        }
    }
}

TEST_F(DemoCityTableFixture, EachRampsDeckRunsFromTheGroundDownToThePassagesFloorBetweenItsWalls)
{
    ASSERT_EQ(m_city.m_ramps.size(), 4u) << "two boxes a ramp";
    ASSERT_EQ(m_city.m_rampWalls.size(), 8u);
    const int32_t deckModel = m_city.FindModel("PassageRamp");
    // Must come before the index below: a negative result cast to size_t would become a huge
    // index.
    ASSERT_GE(deckModel, 0);
    const DemoCityData::Model& deck = m_city.m_models[size_t(deckModel)];
    EXPECT_EQ(deck.m_kind, DemoCityData::EModelKind_Box) << "a deck collides";
    for (const DemoCityData::Placement& piece : m_city.m_ramps)
    {
        ASSERT_EQ(piece.m_model, uint32_t(deckModel));
        // The deck's top along its middle line is the ramp's height there.
        for (const float t : {-0.9f, 0.0f, 0.9f})
        {
            // Tilting turns the box about its x axis, which shifts a top point in z as well as in
            // y. With height 1, along 10 and tilt 0.1, y changes by 0.995 - 0.998, about 0, and z
            // by 0.10 + 9.95, about 10.05. The ramp must therefore be asked at the turned z.
            const float c = std::cos(piece.m_tilt);
            const float s = std::sin(piece.m_tilt);
            const float along = t * deck.m_halfZ;
            // The top's point: up the tilted axis by the deck's height, along the tilted z axis.
            const float y = piece.m_y + deck.m_height * c - along * s;
            const float z = piece.m_z + deck.m_height * s + along * c;
            float ramp = 0.0f;
            ASSERT_TRUE(DemoGroundData::OnRamp(piece.m_x, z, ramp)) << z;
            EXPECT_NEAR(y, ramp, 0.02f) << piece.m_z << " " << t;
            // Two heights hold at one point: the driven height follows the ramp, while the ground
            // height is already the passage's floor.
            EXPECT_NEAR(DemoGroundData::DrivenHeight(m_ground, piece.m_x, z), ramp, 1e-5f);
            EXPECT_NEAR(DemoGroundData::GroundHeight(m_ground, piece.m_x, z), DemoRing::kUnderpassFloorY, 0.02f);
        }
    }
    // The last term comes to the wall's half thickness, so its inner face is flush with the
    // underpass's edge on either side.
    for (const DemoCityData::Placement& wall : m_city.m_rampWalls)
        EXPECT_NEAR(std::fabs(wall.m_x - DemoRing::kUnderpassX),
                    DemoRing::kUnderpassHalfWidth + 0.5f * m_city.m_models[wall.m_model].m_halfX * 2.0f, 1e-4f);
}

namespace
{
constexpr const char* kCityTableHead = "ModelTable 8\nEntityBlock 1\n"
                                       "Box Tower 12 48 12 FF000000\nPassage FF000000 FF000000 FF000000\n";

struct CityTableRefusal
{
    // Becomes part of the gtest name, so it has to be unique and free of spaces and punctuation.
    const char* m_name;
    const char* m_text;
    // Only a part of the error: the path of the table is looked for separately.
    const char* m_message;
};

// Several rows lean on the head: Tower exists to be named twice or placed, and its passage makes a
// second one, or a box called PassageWall, a clash.
const CityTableRefusal kCityTableRefusals[] = {
    {"UnknownKey", "Skyscraper 1", "line 5: unknown key Skyscraper"},
    {"ModelTablePast63", "ModelTable 64", "line 5: a model table is 0 to 63"},
    {"EntityBlockPast63", "EntityBlock 64", "line 5: an entity block is 0 to 63"},
    {"UnknownSurface", "Tile Grass grass 1 1 FF00FF00", "line 5: unknown surface grass"},
    {"ModelNamedTwice", "Box Tower 1 1 1 FF000000", "line 5: model Tower is named twice"},
    {"ModelWithoutSize", "Box Shed 0 3 2 FF000000", "line 5: a model needs a size"},
    {"UnknownModelPlaced", "Building Castle 0 0 0", "line 5: unknown model Castle"},
    {"TurnNotAQuarter", "Building Tower 500 500 45", "line 5: a turn goes a quarter turn at a time"},
    {"EntityOfAnotherClass", "Entity 901 0 0 0 0 1 1 1", "line 5: type id 901 is not of class 1, 2, 8 or 15"},
    {"ShortEntity", "Entity 801 0 0", "line 5: an entity needs a type id, position, turn and extents"},
    {"PassageWithoutColours", "Passage FF000000",
     "line 5: a passage needs the colours of its walls, its floor and its ramps"},
    {"SecondPassage", "Passage FF000000 FF000000 FF000000", "line 5: the table has one passage"},
    {"PassageModelNamedTwice", "Box PassageWall 1 1 1 FF000000", "line 5: model PassageWall is named twice"},
    {"PropRowOnAnUnknownLine", "PropRow Tower 417 48 24 400", "line 5: unknown prop row line 417"},
    {"SignOfNoBox", "Sign Castle 0 0 0 5", "line 5: a sign is a box model, not Castle"},
    {"SignTooSteep", "Sign Tower 0 0 0 60", "line 5: a sign needs x, z, a turn and a tilt of at most 45 degrees"},
    {"SignTurnNotAQuarter", "Sign Tower 0 0 45 5", "line 5: a turn goes a quarter turn at a time"},
    {"FlashWithoutRate", "Flash Tower FF00FF00 0 3",
     "line 5: a flash needs a colour, a rate above 0 and a lighting kind 0 to 4"},
    {"FlashOfUnknownKind", "Flash Tower FF00FF00 2 5",
     "line 5: a flash needs a colour, a rate above 0 and a lighting kind 0 to 4"},
    {"EffectOfAnUnknownProp", "Effect 378342054 0 6 0 0 Lamp", "line 5: effect prop Lamp is not listed above it"},
};

class DemoCityTableRefuses : public ::testing::TestWithParam<CityTableRefusal>
{
};
} // namespace

// Each case parses into a fresh table, so nothing carries over from the one before.
TEST_P(DemoCityTableRefuses, NamingTheLine)
{
    DemoCityData::Table table;
    std::string error;
    EXPECT_FALSE(DemoCityData::ParseTable(std::string(kCityTableHead) + GetParam().m_text + "\n", table, error));
    EXPECT_NE(error.find(GetParam().m_message), std::string::npos) << error;
    EXPECT_NE(error.find(DemoCityData::kTablePath), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoCityTableRefuses, testing::ValuesIn(kCityTableRefusals),
                         [](const testing::TestParamInfo<CityTableRefusal>& entry) { return entry.param.m_name; });

TEST(DemoCityTable, ATableWithoutItsPassageIsRefused)
{
    DemoCityData::Table table;
    std::string error;
    EXPECT_FALSE(DemoCityData::ParseTable("ModelTable 8\n", table, error));
    EXPECT_NE(error.find("the table has no passage"), std::string::npos) << error;
    // The head alone is accepted, which shows that the refusals above come from their added row.
    EXPECT_TRUE(DemoCityData::ParseTable(kCityTableHead, table, error)) << error;
    EXPECT_EQ(table.m_models.size(), 5u) << "the tower and the passage's walls, floor, ramps and ramp walls";
}

TEST_F(DemoCityTableFixture, ParkingPlacesAreSpawnPointRecordsEastOfTheStartAndInTheCarParkFacingTheirWay)
{
    uint32_t besideTheStart = 0;
    uint32_t facingSouth = 0;
    uint32_t facingNorth = 0;
    uint32_t obstacles = 0;
    for (const EntityRecordEntry& entry : DemoCityData::EntityRecords(m_city))
    {
        const auto& header = *reinterpret_cast<const PackedEntityRecord*>(entry.m_bytes.data());
        // A record's size depends on its class, so the class is read from the header first.
        ASSERT_EQ(entry.m_bytes.size(), PackedEntityRecord::GetSize(header.GetEntityClass()));
        const Vector4 place = header.GetPosition();
        if (header.GetEntityClass() == 2)
        {
            // The post by the start's parking places, and the bollards by the east side's strips.
            ++obstacles;
            EXPECT_TRUE(std::fabs(place.x - 55.0f) < 0.1f || std::fabs(place.x - 430.5f) < 0.1f ||
                        std::fabs(place.x - 417.5f) < 0.1f)
                << place.x;
            continue;
        }
        if (header.GetEntityClass() != 1)
            continue;
        EXPECT_EQ(header.GetTypeId(), 101u);
        uint16_t packed = 0;
        // The payload starts right behind the header; memcpy reads it whatever its alignment.
        std::memcpy(&packed, entry.m_bytes.data() + PackedEntityRecord::kHeaderBytes, sizeof packed);
        int16_t x = 0;
        int16_t z = 0;
        // Two signed bytes in one 16-bit value give the facing, with 127 as full length: (-127, 0)
        // is west, (0, -127) south and (0, 127) north.
        PackedEntityPayload::UnpackSignedBytePair(packed, x, z);
        // The sign of z tells the two groups of parking places apart.
        if (place.z < 0.0f)
        {
            // East of the start on the inner pavement, facing west.
            ++besideTheStart;
            EXPECT_GE(place.x, 40.0f - 0.1f);
            EXPECT_LE(place.x, 60.0f + 0.1f);
            EXPECT_EQ(x, -127) << "facing west";
            EXPECT_EQ(z, 0);
            continue;
        }
        // The car park off the north side: its north row faces south, its south row north.
        EXPECT_GE(place.x, 90.0f - 0.1f);
        EXPECT_LE(place.x, 117.0f + 0.1f);
        EXPECT_EQ(x, 0);
        // The rows lie 10 m apart, so 0.1 m of tolerance can't confuse them. A place at z 384
        // isn't in the north row and must face north, z 127.
        const bool northRow = std::fabs(place.z - 394.0f) < 0.1f;
        EXPECT_TRUE(northRow || std::fabs(place.z - 384.0f) < 0.1f) << place.z;
        EXPECT_EQ(z, northRow ? -127 : 127);
        (northRow ? facingSouth : facingNorth) += 1;
    }
    // The loop passes on an empty list, so the counts are what prove the records are there.
    EXPECT_EQ(besideTheStart, 3u);
    EXPECT_EQ(facingSouth, 10u);
    EXPECT_EQ(facingNorth, 10u);
    EXPECT_EQ(obstacles, 6u);
}
