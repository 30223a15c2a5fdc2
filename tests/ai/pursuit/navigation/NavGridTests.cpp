/*
 * Checks the navigation grid on small hand-made maps: finding the cell under a position, decoding
 * and caching rows, the cost of a step, distance estimates and blocking by obstacles. A test that
 * reads maps binds them into slots and then calls RefreshRegions before it asks anything;
 * estimates, neighbours and time factors need no map. A cell's class comes from the map's code,
 * from the class it is entered from, and from the road sections above and below where the code
 * allows both road and open ground.
 */
#include "ai/pursuit/navigation/NavGrid.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/ai/pursuit/navigation/NavGridFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// The south-west corner of region 7. A region is 320 cells of 2.4 m, or 768 m, so this one ends at
// x = 384, where region 8 begins.
constexpr float kWest = -384.0f;
constexpr float kSouth = -1152.0f;

struct GridRig
{
    NavMapSlots m_maps;
    std::unique_ptr<NavGrid> m_grid;

    // Mode 0 makes Estimate return squared distances and mode 1 approximate plain ones. The grid
    // is made over the slots, which must therefore be declared first.
    explicit GridRig(uint8_t mode = 0) { m_grid = std::make_unique<NavGrid>(m_maps.Slots(), 9, mode, true, 77u); }
    NavCell Cell(int32_t column, int32_t row, uint8_t cellClass, int32_t region = 7, float x0 = kWest,
                 float z0 = kSouth) const
    {
        NavCell cell;
        cell.m_column = column;
        cell.m_row = row;
        cell.m_region = region;
        cell.m_class = cellClass;
        cell.m_x = x0 + (float(column) + 0.5f) * 2.4f;
        // Odd columns sit half a cell further north: row 0 is centred 1.2 m from the south edge in
        // even columns and 2.4 m in odd ones. The stagger gives each cell six neighbours.
        cell.m_z = z0 + float(row) * 2.4f + ((column & 1) != 0 ? 2.4f : 1.2f);
        return cell;
    }
};
} // namespace

TEST(NavGrid, RegionEdgesBelongToTheRegionTheyOpen)
{
    GridRig rig;
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(4));
    rig.m_maps.Bind(8, 8, kWest + 768.0f, kSouth, FilledMap(1));
    ASSERT_TRUE(rig.m_grid->RefreshRegions());
    int32_t hint = -1;
    // The shared edge belongs to the eastern region, in its column 0. The third argument is a set
    // of class bits, and 7 admits classes 1, 2 and 4.
    const NavCell next = rig.m_grid->Locate(Vector4{kWest + 768.0f, 0.0f, -1000.0f, 1.0f}, 7, 0.0f, hint);
    EXPECT_EQ(next.m_region, 8);
    EXPECT_EQ(next.m_column, 0);
    EXPECT_EQ(next.m_class, 1);
    EXPECT_EQ(hint, 8);
    // The hint still names slot 8 from the lookup before. A wrong hint must not change the answer,
    // and it is corrected to slot 9.
    const NavCell own = rig.m_grid->Locate(Vector4{kWest, 0.0f, -1000.0f, 1.0f}, 7, 0.0f, hint);
    EXPECT_EQ(own.m_region, 7);
    EXPECT_EQ(own.m_column, 0);
    EXPECT_EQ(own.m_class, 4);
    EXPECT_EQ(hint, 9);
    // 767.9 / 2.4 is just under 320, so the last column is 319.
    const NavCell last = rig.m_grid->Locate(Vector4{kWest + 767.9f, 0.0f, -1000.0f, 1.0f}, 7, 0.0f, hint);
    EXPECT_EQ(last.m_region, 7);
    EXPECT_EQ(last.m_column, 319);
}

TEST(NavGrid, OddColumnsStartHalfACellNorthOfTheRegionsEdge)
{
    GridRig rig;
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(4));
    rig.m_grid->RefreshRegions();
    int32_t hint = 9;
    // The middle of column 1.
    const float oddX = kWest + 1.5f * 2.4f;
    // Row 0 of an odd column starts 1.2 m north of the edge, so 1.0 m falls south of it, where no
    // region is bound. At 1.3 m the row is reached.
    EXPECT_EQ(rig.m_grid->Locate(Vector4{oddX, 0.0f, kSouth + 1.0f, 1.0f}, 7, 0.0f, hint).m_region, -1);
    const NavCell inside = rig.m_grid->Locate(Vector4{oddX, 0.0f, kSouth + 1.3f, 1.0f}, 7, 0.0f, hint);
    EXPECT_EQ(inside.m_region, 7);
    EXPECT_EQ(inside.m_column, 1);
    EXPECT_EQ(inside.m_row, 0);
    EXPECT_FLOAT_EQ(inside.m_z, kSouth + 2.4f);
    // An even column starts at the edge itself, so the same 1.0 m lies inside row 0.
    const NavCell even = rig.m_grid->Locate(Vector4{kWest + 1.0f, 0.0f, kSouth + 1.0f, 1.0f}, 7, 0.0f, hint);
    EXPECT_EQ(even.m_region, 7);
    EXPECT_FLOAT_EQ(even.m_z, kSouth + 1.2f);
}

TEST(NavGrid, HeadingsFallIntoSixtyDegreeSectors)
{
    // Heading 0 is north and positive turns go east. Sector 5 is centred on north, and a sector
    // includes its upper edge: 30 degrees is still 5, 90 degrees is 4 and -90 degrees is 1. One
    // float step beyond a half turn, or NaN, gives 6.
    constexpr float kTurn = std::numbers::pi_v<float>;
    const std::pair<float, uint8_t> cases[] = {
        {kTurn, 2},
        {-kTurn, 2},
        {std::nextafter(kTurn, 4.0f), 6},
        {std::nextafter(-kTurn, -4.0f), 6},
        {0.0f, 5},
        {kTurn / 6.0f, 5},
        {kTurn / 6.0f + 0.01f, 4},
        {kTurn / 2.0f, 4},
        {2.0f, 3},
        {-0.6f, 0},
        {-0.3f, 5},
        {-kTurn / 2.0f, 1},
        {-2.7f, 2},
        {std::numeric_limits<float>::quiet_NaN(), 6},
    };
    for (const auto& [heading, direction] : cases)
        EXPECT_EQ(NavGrid::DirectionOfHeading(heading), direction) << heading;
}

TEST(NavGrid, ApproximateDistanceIsTheRootWithinOnePercent)
{
    GridRig rig(1);
    // The values are squared distances, so the cells stand about 7 to 28 m apart.
    for (const float d : {50.0f, 100.0f, 200.0f, 400.0f, 800.0f})
    {
        NavCell a = rig.Cell(10, 10, 7);
        NavCell b = a;
        // Only the column and x differ, so the cells are not equal and the distance is known
        // exactly.
        b.m_column = 40;
        b.m_x = a.m_x + std::sqrt(d);
        // Without directions no facing penalty enters the estimate.
        a.m_direction = b.m_direction = NavCell::kNoDirection;
        EXPECT_NEAR(rig.m_grid->Estimate(a, b), std::sqrt(d), 0.01f * std::sqrt(d)) << d;
    }
    GridRig squared(0);
    NavCell a = squared.Cell(10, 10, 7);
    NavCell b = squared.Cell(20, 10, 7);
    a.m_direction = b.m_direction = NavCell::kNoDirection;
    // Ten columns of 2.4 m are 24 m. Both columns are even, so z does not differ.
    EXPECT_FLOAT_EQ(squared.m_grid->Estimate(a, b), 24.0f * 24.0f);
    EXPECT_EQ(squared.m_grid->Estimate(a, a), 0.0f);
}

TEST(NavGrid, TwoCellsAtOnePointWithDirectionsEstimateWithoutFacingPenalty)
{
    GridRig rig(1);
    NavCell a = rig.Cell(10, 10, 1);
    NavCell b = a;
    a.m_direction = 5;
    b.m_direction = 2;
    b.m_class = 4; // not equal cells, one place
    // The directions are opposite but the offset has no length, so it gives no angle to compare
    // them with. A division by that length would make the estimate NaN.
    const float estimate = rig.m_grid->Estimate(a, b);
    EXPECT_TRUE(std::isfinite(estimate));
}

TEST(NavGrid, ClassesStepThroughTheKerbButNeverStraightFromRoadToOpenGround)
{
    GridRig rig;
    NavMapWriter map = FilledMap(4);
    // A road two columns wide meets the kerb at (20, 10). The single column 30 meets open ground
    // directly.
    FillRect(map, 20, 0, 21, 9, 1);
    map.SetCode(20, 10, 2);
    FillRect(map, 30, 0, 30, 9, 1);
    rig.m_maps.Bind(9, 7, kWest, kSouth, map);
    rig.m_grid->RefreshRegions();

    NavCell blocked = rig.Cell(30, 10, 7);
    // A step that is not allowed still returns a number, 999998 or more, so callers compare
    // against that.
    EXPECT_GE(rig.m_grid->StepCost(rig.Cell(30, 9, 1), blocked, 0.0f), 999998.0f) << "class 1 into code 4";
    NavCell kerb = rig.Cell(20, 10, 7);
    EXPECT_FLOAT_EQ(rig.m_grid->StepCost(rig.Cell(20, 9, 1), kerb, 0.0f), 2.4f);
    // StepCost narrows the target's class from any to the one it settles on, and the next step out
    // of this cell depends on it.
    EXPECT_EQ(kerb.m_class, 2);
    NavCell open = rig.Cell(20, 11, 7);
    EXPECT_FLOAT_EQ(rig.m_grid->StepCost(kerb, open, 0.0f), 2.4f);
    EXPECT_EQ(open.m_class, 4);
    NavCell back = rig.Cell(20, 9, 7);
    EXPECT_GE(rig.m_grid->StepCost(open, back, 0.0f), 999998.0f) << "class 4 into code 1";

    const NavCell from = rig.Cell(20, 5, 1);
    NavCell side = rig.m_grid->Neighbour(from, 4);
    ASSERT_EQ(side.m_column, 21);
    // Changing column moves 2.4 m across and 1.2 m along, which is 2.4 times the root of 1.25.
    EXPECT_FLOAT_EQ(rig.m_grid->StepCost(from, side, 0.0f), 2.4f * 1.118034f) << "a column change";

    NavCell nowhere = rig.Cell(5, 5, 7, 3);
    EXPECT_GE(rig.m_grid->StepCost(from, nowhere, 0.0f), 999998.0f) << "no map for the region";
}

TEST(NavGrid, NeighboursWrapAcrossRegionEdges)
{
    GridRig rig;
    const struct
    {
        int32_t m_column;
        int32_t m_row;
        uint8_t m_direction;
        int32_t m_region;
        int32_t m_nextColumn;
        int32_t m_nextRow;
    } cases[] = {
        {319, 100, 4, 5, 0, 101}, // east: +1 (odd column)
        {0, 100, 0, 3, 319, 100}, // west: -1
        {10, 319, 5, 1, 10, 0},   // north: -3
        {10, 0, 2, 7, 10, 319},   // south: +3
    };
    for (const auto& item : cases)
    {
        const NavCell cell = rig.Cell(item.m_column, item.m_row, 1, 4);
        const NavCell next = rig.m_grid->Neighbour(cell, item.m_direction);
        EXPECT_EQ(next.m_region, item.m_region) << int(item.m_direction);
        EXPECT_EQ(next.m_column, item.m_nextColumn) << int(item.m_direction);
        EXPECT_EQ(next.m_row, item.m_nextRow) << int(item.m_direction);
        // Column and row wrap at the edge but x and z run on, so the distance stays that of
        // adjacent cells.
        const float dx = next.m_x - cell.m_x;
        const float dz = next.m_z - cell.m_z;
        const float apart = next.m_column == cell.m_column ? 2.4f : 2.4f * 1.118034f;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), apart, 0.001f) << "neighbours' centres lie next to each other";
    }
}

TEST(NavGrid, ObstaclesBlockCellsInsideTheirWidenedBox)
{
    GridRig rig;
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(5)); // open to movers of class 1 and 4
    rig.m_grid->RefreshRegions();
    ObstacleSet set;
    ObstacleEntry own;
    // The first entry stands for the mover and supplies its size. At 1000 m it is far from every
    // position tried here.
    own.m_x = 1000.0f;
    own.m_width = 2.0f;
    own.m_length = 4.0f;
    own.m_class = 4;
    set.Add(own);
    ObstacleEntry car;
    car.m_x = 0.0f;
    car.m_z = -1000.0f;
    car.m_width = 2.0f;
    car.m_length = 4.0f;
    car.m_class = 4;
    set.Add(car);
    rig.m_grid->SetTargetSpeed(10.0f);
    rig.m_grid->SetObstacles(&set);
    // Lateral limit (2 + 2) x 0.5 = 2, lengthwise (4 + 4) x 0.6 = 4.8.
    const struct
    {
        float m_dx;
        float m_dz;
        uint8_t m_moverClass;
        bool m_blocked;
    } cases[] = {
        {1.9f, 0.0f, 4, true},  {2.01f, 0.0f, 4, false}, {0.0f, 4.7f, 4, true},
        {0.0f, -4.7f, 4, true}, {0.0f, 4.9f, 4, false},  {1.9f, 4.7f, 1, false}, // class 1 passes class 4
    };
    for (const auto& item : cases)
    {
        // This cell's centre is (1.2, -999.6), close to the car. Only x and z are changed
        // afterwards, so the map allows every step and the box alone decides.
        NavCell from = rig.Cell(160, 63, item.m_moverClass);
        NavCell to = from;
        to.m_x = car.m_x + item.m_dx;
        to.m_z = car.m_z + item.m_dz;
        const float cost = rig.m_grid->StepCost(from, to, 0.0f);
        // The last case is inside both limits and still passes, because entries of another class
        // do not block.
        EXPECT_EQ(cost >= 999998.0f, item.m_blocked) << item.m_dx << " " << item.m_dz;
    }
}

TEST(NavGrid, TheObstacleTimeScaleStaysFinite)
{
    GridRig rig;
    ObstacleSet set;
    ObstacleEntry own;
    own.m_speed = 1.0f;
    set.Add(own);
    rig.m_grid->SetTargetSpeed(0.0f); // at rest: 0.1 m/s
    // One over the speed, which is not taken below 0.1 m/s, so a standing vehicle gives 10 and not
    // infinity.
    EXPECT_FLOAT_EQ(rig.m_grid->GetTimeFactor(), 10.0f);
    rig.m_grid->SetObstacles(&set);
    // (1 - 10 x 1) x 5 + 1 = -44, and the scale is one over its size.
    EXPECT_FLOAT_EQ(rig.m_grid->GetObstacleTimeScale(), 1.0f / 44.0f);
    set.m_entries[0].m_speed = 5.0f;
    rig.m_grid->SetTargetSpeed(2.5f); // (1 - 0.4 x 5) x 5 + 5 = 0
    // The set is handed over again after the speed changes, so that the scale is worked out from
    // the new values.
    rig.m_grid->SetObstacles(&set);
    // A sum of zero gives a scale of 0 instead of a division by zero.
    EXPECT_EQ(rig.m_grid->GetObstacleTimeScale(), 0.0f);
}

TEST(NavGrid, DamagedRowsReadAsBlockedAndRunsStopAtTheRowsEnd)
{
    GridRig rig;
    // Every row starts at offset 0: 13 runs of 25 cells of code 1 (325 cells, cut at 320).
    std::vector<uint8_t> payload(640, 0);
    // A run byte holds the code in its low three bits and the length less two above them, so 23
    // stands for 25 cells. The first 640 bytes are the 320 row offsets of two bytes each, counted
    // from the end of that table.
    for (int i = 0; i < 13; ++i)
        payload.push_back(uint8_t((23 << 3) | 1));
    rig.m_maps.BindPayload(9, 7, kWest, kSouth, payload);
    // Row 5 starts beyond the data; row 6 holds only ten cells.
    std::vector<uint8_t>& bytes = rig.m_maps.Payload(9);
    // Offsets are stored low byte first. Row 5 now starts at 255, past the last run, and row 6 at
    // 13, the byte appended below.
    bytes[10] = 0xFF;
    bytes[11] = 0x00;
    bytes[12] = uint8_t(13);
    bytes.push_back(uint8_t((8 << 3) | 2));
    // Appending may have moved the storage, so the slot is bound again to the new address and
    // size.
    rig.m_maps.BindAt(9, 7, kWest, kSouth, bytes.data(), uint32_t(bytes.size()));
    rig.m_grid->RefreshRegions();
    // Column 319 falls in the thirteenth run, which would cover cells 300 to 324 but is cut at the
    // row's end.
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 0, 319), 1);
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 5, 0), 0);
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 6, 9), 2);
    // Row 6 runs out of data after ten cells, and the rest reads as code 0, as does a row outside
    // the map.
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 6, 10), 0);
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 320, 0), 0);
}

TEST(NavGrid, AMapWithoutRowsOrPlacedNowhereStaysUnbound)
{
    GridRig rig;
    // One byte short of the 640 that the row offsets need.
    rig.m_maps.BindPayload(9, 7, kWest, kSouth, std::vector<uint8_t>(639, 0));
    rig.m_maps.Bind(8, 8, std::numeric_limits<float>::infinity(), kSouth, FilledMap(1));
    rig.m_maps.Bind(7, 6, std::numeric_limits<float>::quiet_NaN(), kSouth, FilledMap(1));
    // Nothing usable is bound, so the refresh reports false.
    EXPECT_FALSE(rig.m_grid->RefreshRegions());
    int32_t hint = -1;
    EXPECT_EQ(rig.m_grid->Locate(Vector4{0.0f, 0.0f, -1000.0f, 1.0f}, 7, 0.0f, hint).m_region, -1);
}

TEST(NavGrid, ANonFinitePositionIsInNoRegion)
{
    GridRig rig;
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(4));
    rig.m_grid->RefreshRegions();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vector4& position :
         {Vector4{nan, 0.0f, -1000.0f, 1.0f}, Vector4{0.0f, 0.0f, inf, 1.0f}, Vector4{-inf, 0.0f, -1000.0f, 1.0f}})
    {
        // The hint names a bound slot, so a bad position must be refused even when the hinted
        // region is tried first.
        int32_t hint = 9;
        EXPECT_EQ(rig.m_grid->Locate(position, 7, 0.0f, hint).m_region, -1);
    }
}

TEST(NavGrid, ARegionBoundAgainAtTheSameAddressIsDecodedAfresh)
{
    GridRig rig;
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(1));
    rig.m_grid->RefreshRegions();
    // This read also brings row 100 into the cache, which makes the check after the second binding
    // meaningful.
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 100, 100), 1);
    // The region leaves and another map streams into the same bytes.
    rig.m_maps.Unbind(9);
    const std::vector<uint8_t> other = FilledMap(4).EncodePayload();
    std::vector<uint8_t>& bytes = rig.m_maps.Payload(9);
    ASSERT_EQ(other.size(), bytes.size());
    bytes = other; // same size: the storage stays where it was
    // Address, size, region and origin are the same as before. The slot's bind count, raised by
    // both Unbind and BindAt, is what tells the two maps apart.
    rig.m_maps.BindAt(9, 7, kWest, kSouth, bytes.data(), uint32_t(bytes.size()));
    rig.m_grid->RefreshRegions();
    EXPECT_EQ(rig.m_grid->GetCellCode(9, 100, 100), 4);
}

TEST(NavGrid, CachedRowsAreDecodedOnce)
{
    GridRig rig;
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(4));
    rig.m_grid->RefreshRegions();
    for (int32_t column = 0; column < 320; ++column)
        EXPECT_EQ(rig.m_grid->GetCellCode(9, 42, column), 4);
    // All 320 reads are of one row, so the first decodes it and the others find it cached.
    EXPECT_EQ(rig.m_grid->GetDecodeCount(), 1u);
}

namespace
{
/// The demo ring with a bridge 8 m over the south-east section (a centre line without lanes).
RoadNetworkTables RingWithBridge()
{
    // The bridge is a copy of section 1 and its first segment, lifted 8 m and listed in every grid
    // cell that lists section 1.
    RoadNetworkTables tables = DemoRingTables();
    RoadSegment segment = tables.m_segments[tables.m_sections[1].m_firstSegment];
    Vector4 origin = segment.GetOrigin();
    origin.y += 8.0f;
    RoadNetworkWriter::PackPosition(origin, segment.m_packed);
    RoadSection bridge = tables.m_sections[1];
    // Taken before the push, when the size is the index the new segment will get.
    bridge.m_firstSegment = uint16_t(tables.m_segments.size());
    tables.m_segments.push_back(segment);
    // The copy would otherwise go on referring to the original's lanes, neighbours, paths and
    // signals, so those counts are cleared.
    bridge.m_laneCount[0] = bridge.m_laneCount[1] = 0;
    bridge.m_pedestrianPathCount = 0;
    bridge.m_extraShapeCount = 0;
    bridge.m_adjacencyACount[0] = bridge.m_adjacencyACount[1] = 0;
    bridge.m_adjacencyBCount[0] = bridge.m_adjacencyBCount[1] = 0;
    bridge.m_vehicleSignal[0] = bridge.m_vehicleSignal[1] = kNoSignal;
    bridge.m_pedestrianSignal[0] = bridge.m_pedestrianSignal[1] = kNoSignal;
    const uint16_t index = uint16_t(tables.m_sections.size());
    tables.m_sections.push_back(bridge);
    tables.m_graphs[0].m_sectionCount += 1;
    // The cells are ranges in one shared array, so an entry added to one shifts all that follow.
    // The array is built anew: if the first cell grows from two entries to three, the next starts
    // at 3 instead of 2.
    std::vector<uint16_t> lists;
    for (RoadGridCell& cell : tables.m_graphs[0].m_cells)
    {
        const uint16_t first = uint16_t(lists.size());
        bool underBridge = false;
        for (uint32_t i = 0; i < cell.m_count; ++i)
        {
            lists.push_back(tables.m_cellSections[cell.m_first + i]);
            underBridge |= lists.back() == 1;
        }
        if (underBridge)
            lists.push_back(index);
        // Written only after the old range has been copied, since the loop reads through m_first
        // and m_count.
        cell.m_first = first;
        cell.m_count = uint16_t(lists.size() - first);
    }
    tables.m_cellSections = lists;
    return tables;
}
} // namespace

TEST(NavGrid, RoadAndOpenCellsAreSettledByTheSectionsAboveAndBelow)
{
    HeldRoadNetwork held(RingWithBridge());
    ASSERT_TRUE(held.IsReady()) << held.GetFault();
    const RoadNetwork& network = held.Get();
    GridRig rig;
    // Code 5 allows both class 1 and class 4, so the map alone cannot settle the class and the
    // road sections decide.
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(5));
    rig.m_grid->RefreshRegions();
    rig.m_grid->SetRoadNetwork(&network);
    int32_t hint = -1;
    // Under the bridge, on the road: the section 10 m up is the bridge, 10 m down the road.
    EXPECT_EQ(rig.m_grid->Locate(Vector4{200.0f, 0.0f, -424.0f, 1.0f}, 7, 0.0f, hint).m_class, 1);
    // On the bridge: the bridge above and below.
    EXPECT_EQ(rig.m_grid->Locate(Vector4{200.0f, 8.0f, -424.0f, 1.0f}, 7, 0.0f, hint).m_class, 4);
    // Without a network the cell counts as open ground.
    rig.m_grid->SetRoadNetwork(nullptr);
    // Same point as the first lookup, which gave class 1, so the missing network alone changes the
    // result.
    EXPECT_EQ(rig.m_grid->Locate(Vector4{200.0f, 0.0f, -424.0f, 1.0f}, 7, 0.0f, hint).m_class, 4);
    // A hint that leaves out the class's bits keeps the code's class.
    rig.m_maps.Bind(9, 7, kWest, kSouth, FilledMap(2));
    rig.m_grid->RefreshRegions();
    // The class bits ask for 4 but the code holds only 2, and the cell is still found, with class
    // 2.
    EXPECT_EQ(rig.m_grid->Locate(Vector4{200.0f, 0.0f, -424.0f, 1.0f}, 4, 0.0f, hint).m_class, 2);
}
