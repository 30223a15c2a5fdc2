/*
 * Builds the setting for the planning tests: a ring road, the navigation maps of three
 * neighbouring regions, two grids over the same slots, and the planners and follower above them.
 * Roads and maps feed the grids, the road plan yields goals, and the goals yield a local path.
 * Both cell searches draw on one node pool, so its in-use count shows whether a finished search
 * gave everything back.
 */
#pragma once

// The demo city's south row of regions as the builder writes their navigation maps, bound as
// streaming binds them, and the ring's road network, for the planning tests.
#include "ai/pursuit/navigation/GoalPlanner.h"
#include "ai/pursuit/navigation/PathFollower.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/ai/pursuit/navigation/NavGridFixture.h"
#include "tools/content/DemoNavMapData.h"

#include <memory>

class DemoNavigationTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kGridSize = 3;

    void SetUp() override
    {
        m_held = std::make_unique<HeldRoadNetwork>(DemoRingTables());
        // A fatal failure here skips the test body but still runs TearDown, where resetting the
        // empty pointers does nothing.
        ASSERT_TRUE(m_held->IsReady()) << m_held->GetFault();
        const RoadNetwork& network = m_held->Get();
        DemoCityData::Table city;
        DemoGroundData::Table ground;
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
        ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
        for (const uint32_t region : {6u, 7u, 8u})
        {
            float west = 0.0f;
            float south = 0.0f;
            DemoGroundData::RegionCorner(region, kGridSize, west, south);
            // Slots run against the region ids: 6 goes to slot 9, 7 to slot 8 and 8 to slot 7. No
            // slot equals its region, so mixing up the two shows.
            m_maps.Bind(15 - region, int32_t(region), west, south,
                        DemoNavMapData::RegionMap(city, ground, region, kGridSize));
        }
        m_avoidGrid = std::make_unique<NavGrid>(m_maps.Slots(), 9, 0, true, 11u);
        m_followGrid = std::make_unique<NavGrid>(m_maps.Slots(), 9, 1, true, 12u);
        for (NavGrid* grid : {m_avoidGrid.get(), m_followGrid.get()})
        {
            // Binding writes only to the slots, so the grids refresh after all three maps are in
            // place.
            ASSERT_TRUE(grid->RefreshRegions());
            grid->SetRoadNetwork(&network);
        }
        m_cellPool = std::make_unique<SearchNodePool<NavCell>>();
        m_roadPool = std::make_unique<SearchNodePool<RoadSpan>>();
        m_planner = std::make_unique<RoadPlanner>(&network, 5u);
        m_road = std::make_unique<RoadRoutePlan>();
        m_road->Bind(m_planner.get(), m_roadPool.get());
        m_goalPlanner = std::make_unique<GoalPlanner>(m_avoidGrid.get(), m_cellPool.get(), 6u);
        m_follower = std::make_unique<PathFollower>(m_followGrid.get(), m_cellPool.get());
    }
    void TearDown() override
    {
        // These three point at a node pool, and the pools are destroyed later with the remaining
        // members, so each user goes while its pool still exists.
        m_follower.reset();
        m_goalPlanner.reset();
        m_road.reset();
        m_held.reset();
    }

    const RoadSection* SouthEast() const { return &m_held->Get().GetSection(1); }
    /// The south-east section's parameter at x.
    static float AtX(float x) { return (x + 96.0f) / 496.0f; }
    /// The cell the goal planner lays at a span's parameter.
    NavCell GoalCellAt(const RoadSpan& span, float t)
    {
        // No slot is remembered from an earlier lookup, so the result depends on the point alone.
        int32_t hint = -1;
        return m_avoidGrid->Locate(GoalPlanner::GoalPoint(span, t), NavCell::kAnyClass, span.HeadingAt(t), hint);
    }

    std::unique_ptr<HeldRoadNetwork> m_held;
    NavMapSlots m_maps;
    std::unique_ptr<NavGrid> m_avoidGrid;
    std::unique_ptr<NavGrid> m_followGrid;
    std::unique_ptr<SearchNodePool<NavCell>> m_cellPool;
    std::unique_ptr<SearchNodePool<RoadSpan>> m_roadPool;
    std::unique_ptr<RoadPlanner> m_planner;
    std::unique_ptr<RoadRoutePlan> m_road;
    std::unique_ptr<GoalPlanner> m_goalPlanner;
    std::unique_ptr<PathFollower> m_follower;
    NavCellList m_goals;
    NavCellList m_local;
};
