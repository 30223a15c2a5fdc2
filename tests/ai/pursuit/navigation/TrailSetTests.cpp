/*
 * Exercises the bounded set of navigation trails, the cell search that uses those trails as
 * shortcuts, and the replaceable source of navigation seeds. The search test builds a grid over
 * one bound map, records a trail from cells the grid locates, hands the set to the grid, then
 * searches with nodes drawn from a pool.
 */
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/NavigationSeed.h"
#include "ai/pursuit/navigation/TrailSet.h"
#include "tests/ai/pursuit/navigation/NavGridFixture.h"

#include <gtest/gtest.h>

TEST(TrailSet, TheSeventeenthTrailDropsTheOldestAndIdsWrapAfter127)
{
    TrailSet trails;
    EXPECT_EQ(trails.Find(0), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(trails.AddTrail().m_id, uint8_t(i));
    EXPECT_EQ(trails.GetOldestId(), 0);
    EXPECT_NE(trails.Find(15), nullptr);
    trails.AddTrail();
    EXPECT_EQ(trails.GetCount(), 16u);
    EXPECT_EQ(trails.GetOldestId(), 1);
    EXPECT_EQ(trails.Find(0), nullptr) << "dropped";
    ASSERT_NE(trails.Find(16), nullptr);
    EXPECT_EQ(trails.Find(16)->m_id, 16);
    // Ids 0 to 16 are used already, so these 113 trails take 17 to 127, then 0 and 1. The sixteen
    // kept are 114 to 127, 0 and 1.
    for (int i = 17; i < 130; ++i)
        trails.AddTrail();
    EXPECT_EQ(trails.GetNewestId(), 1) << "after 127 comes 0";
    EXPECT_EQ(trails.GetOldestId(), 114);
    EXPECT_NE(trails.Find(127), nullptr);
    EXPECT_NE(trails.Find(0), nullptr);
    EXPECT_EQ(trails.Find(113), nullptr);
    EXPECT_EQ(trails.Find(2), nullptr) << "not made yet";

    // This trail gets id 2. Ten adds must stop at the capacity, and the stored cell must carry the
    // trail's id.
    NavTrail& trail = trails.AddTrail();
    NavCell cell;
    for (int i = 0; i < 10; ++i)
        TrailSet::AddCell(trail, cell);
    EXPECT_EQ(trail.m_count, NavTrail::kCapacity);
    EXPECT_EQ(trail.m_cells[0].m_trail, trail.m_id);
}

TEST(TrailSet, TheCellSearchJumpsAlongATrailFromItsFirstCellToItsLast)
{
    NavMapSlots maps;
    maps.Bind(9, 4, -384.0f, -384.0f, FilledMap(4));
    auto grid = std::make_unique<NavGrid>(maps.Slots(), 9, 1, true, 1u);
    grid->RefreshRegions();
    TrailSet trails;
    int32_t hint = -1;
    NavTrail& trail = trails.AddTrail();
    for (int i = 0; i < 5; ++i)
        TrailSet::AddCell(trail, grid->Locate(Vector4{-100.0f + 20.0f * float(i), 0.0f, 0.0f, 1.0f}, 7, 6.0f, hint));
    grid->SetTrails(&trails);
    auto pool = std::make_unique<SearchNodePool<NavCell>>();
    NavGrid::Search search;
    search.Bind(grid.get(), pool.get());
    // The start is the trail's first cell with its trail mark removed, so the id on the second
    // path cell comes from the jump.
    NavCell start = trail.m_cells[0];
    start.m_class = 4;
    start.m_trail = NavCell::kNoTrail;
    search.Start(start, trail.m_cells[4]);
    EXPECT_EQ(search.RunToEnd(), ESearchState_Found);
    std::vector<NavCell> path;
    for (const NavCell* cell = search.First(); cell != nullptr; cell = search.Next())
        path.push_back(*cell);
    ASSERT_EQ(path.size(), 2u) << "one jump along the trail";
    EXPECT_EQ(path[1].m_trail, trail.m_id);
    search.Release();
    EXPECT_EQ(pool->GetInUse(), 0u);
}

TEST(NavigationSeed, ASourcePutInTheCountersPlaceGivesTheSeeds)
{
    SetNavigationSeedSource([]() -> uint32_t { return 4242u; });
    EXPECT_EQ(NextNavigationSeed(), 4242u);
    // Null brings the counter back, which also keeps the fixed seed out of later tests.
    SetNavigationSeedSource(nullptr);
    EXPECT_EQ(NextNavigationSeed() & 1u, 1u) << "the counter's seed has bit 0 set";
}
