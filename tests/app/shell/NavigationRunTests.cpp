// The game run on the demo tree with a frame-stepped clock: once play starts, the regions round the
// start have bound their navigation maps in the game's map slots (service 56), where a navigation
// grid finds the ring road, the pavement and a building; the vehicle AI's planner routes over the
// network the level brought, and a cell search along the road keeps to it. The player stands in
// the hazard registry as kind 0.
#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/navigation/NavGrid.h"
#include "ai/pursuit/navigation/RoadRoutePlan.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "world/GameWorld.h"
#include "world/chunks/GebrChunkManager.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr double kNavigationRunSecondsPerFrame = 1.0 / 60.0;

struct NavigationRunSeen
{
    bool m_looked = false;
    bool m_mapsBound = false;
    NavCell m_onRoad;
    NavCell m_onPavement;
    NavCell m_onBuilding;
    // Cost of stepping from a cell forced to class 4 into the building's cell.
    float m_buildingStep = 0.0f;
    std::vector<uint32_t> m_routeSections;
    std::vector<uint32_t> m_routeReversed;
    bool m_searchFound = false;
    std::vector<uint8_t> m_searchClasses;
    float m_searchEndX = 0.0f;
    // Stays -1 until the registry has been asked; a count of 0 is an answer too and ends the
    // retries.
    int32_t m_playerHazards = -1;
    bool m_playerIsTheHazard = false;
};

NavigationRunSeen s_navigationRun;

class NavigationWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        // This class takes the countdown service's place, so the base update must still run on
        // each call, including those that return early below.
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState)
            return;
        // Comes before the m_looked return, so a player or registry that is not there on the first
        // update in play is still picked up on a later one.
        if (s_navigationRun.m_playerHazards < 0)
            FindThePlayer();
        if (s_navigationRun.m_looked)
            return;
        // Set before the looks, so they run once even if one returns early; their fields then keep
        // the defaults and the test's checks fail on them.
        s_navigationRun.m_looked = true;
        LookAtTheMaps();
        PlanOverTheRing();
    }

private:
    static void LookAtTheMaps()
    {
        auto* maps = static_cast<GebrChunkManager*>(GetService<ChunkManager>(EService_GebrChunkManager));
        if (maps == nullptr)
            return;
        NavGrid grid(maps->GetSlots(), 9, 1, true, 99u);
        grid.SetRoadNetwork(&RoadNetwork::Current());
        s_navigationRun.m_mapsBound = grid.RefreshRegions();
        int32_t hint = -1;
        s_navigationRun.m_onRoad = grid.Locate(Vector4{0.0f, 0.0f, -424.0f, 1.0f}, 7, 1.5707964f, hint);
        s_navigationRun.m_onPavement = grid.Locate(Vector4{0.0f, 0.0f, -410.0f, 1.0f}, 7, 0.0f, hint);
        // The tower south of the start, 40 m east.
        s_navigationRun.m_onBuilding = grid.Locate(Vector4{40.0f, 0.0f, -480.0f, 1.0f}, 7, 0.0f, hint);
        NavCell into = s_navigationRun.m_onBuilding;
        NavCell from = grid.Neighbour(into, 2);
        // The neighbour's class is overwritten with 4, the pavement's, so the measured cost does
        // not depend on what the map holds beside the building.
        from.m_class = 4;
        s_navigationRun.m_buildingStep = grid.StepCost(from, into, 0.0f);

        // A cell search east along the road toward a goal 30 m ahead.
        auto pool = std::make_unique<SearchNodePool<NavCell>>();
        // The search holds raw pointers to the grid and the pool; both are declared earlier and so
        // are destroyed after it.
        auto search = std::make_unique<NavGrid::Search>();
        search->Bind(&grid, pool.get());
        NavCell start = s_navigationRun.m_onRoad;
        const NavCell goal = grid.Locate(Vector4{30.0f, 0.0f, -424.0f, 1.0f}, 7, 1.5707964f, hint);
        search->Start(start, goal);
        search->Run(200);
        if (search->GetState() != ESearchState_Found)
            search->TakeBestPartial(false);
        s_navigationRun.m_searchFound = search->GetState() == ESearchState_Found;
        // Overwrites m_searchEndX at each cell, leaving the x of the last one. The cells must be
        // copied before Release below.
        for (const NavCell* cell = search->First(); cell != nullptr; cell = search->Next())
        {
            s_navigationRun.m_searchClasses.push_back(cell->m_class);
            s_navigationRun.m_searchEndX = cell->m_x;
        }
        search->Release();
    }

    // On an empty network the route stays empty, which fails the comparison with sections 1, 1, 2.
    static void PlanOverTheRing()
    {
        const RoadNetwork& network = RoadNetwork::Current();
        if (network.IsEmpty())
            return;
        RoadPlanner planner(&network, 7u);
        auto pool = std::make_unique<SearchNodePool<RoadSpan>>();
        auto plan = std::make_unique<RoadRoutePlan>();
        plan->Bind(&planner, pool.get());
        RoadReplanRequest request;
        request.m_start = Vector4{0.0f, 0.0f, -424.0f, 1.0f};
        request.m_forward = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        request.m_target = Vector4{424.0f, 0.0f, 200.0f, 1.0f};
        request.m_hasTarget = true;
        request.m_facing = true;
        request.m_freshStart = true;
        plan->Replan(request);
        plan->UpdateRoute(request);
        for (uint32_t i = 0; i < plan->GetCount(); ++i)
        {
            // One entry per span, not per section, so a section covered by two spans appears
            // twice. The index replaces the pointer, which belongs to the running game's network.
            s_navigationRun.m_routeSections.push_back(network.IndexOf(*plan->GetSpan(i).m_section));
            s_navigationRun.m_routeReversed.push_back(plan->GetSpan(i).m_reversed);
        }
    }

    static void FindThePlayer()
    {
        GameWorld* const world = GameWorld::Get();
        HazardRegistry* const hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry);
        if (world == nullptr || hazards == nullptr || world->GetPlayer(0) == nullptr)
            return;
        const Vector4 at = world->GetPlayer(0)->GetPositionValue();
        // Cleared to null, so an empty result leaves found[0] unequal to the player, already known
        // to be non-null.
        PositionedObject* found[4] = {};
        s_navigationRun.m_playerHazards =
            hazards->GatherNear(at.x, at.y, at.z, 1.0f, 1.0f, 8.0f, HazardKindMask{1, 0, 0, 0}, found, 4);
        s_navigationRun.m_playerIsTheHazard = found[0] == world->GetPlayer(0);
    }
};
} // namespace

TEST(NavigationRun, TheStartRegionsCarryTheirMapsAndTheRingIsRoutedAndSearchedOnTheRoad)
{
    // The record is static: without this, a repeated test in the same process would find m_looked
    // already true and check the previous run's results.
    s_navigationRun = NavigationRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kNavigationRunSecondsPerFrame), "120", [] {
        RegisterService(&CreateOnHeap<NavigationWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_navigationRun.m_looked) << "play started";
    ASSERT_TRUE(s_navigationRun.m_mapsBound);
    EXPECT_EQ(s_navigationRun.m_onRoad.m_region, 7);
    EXPECT_EQ(s_navigationRun.m_onRoad.m_class, 1) << "the ring road";
    EXPECT_EQ(s_navigationRun.m_onPavement.m_region, 7);
    EXPECT_EQ(s_navigationRun.m_onPavement.m_class, 4) << "the pavement north of the road";
    EXPECT_EQ(s_navigationRun.m_onBuilding.m_class, 0);
    EXPECT_GE(s_navigationRun.m_buildingStep, 999998.0f) << "a building is impassable";

    EXPECT_EQ(s_navigationRun.m_routeSections, (std::vector<uint32_t>{1, 1, 2})) << "over the south-east, then east";
    EXPECT_EQ(s_navigationRun.m_routeReversed, (std::vector<uint32_t>{0, 0, 0}));

    EXPECT_TRUE(s_navigationRun.m_searchFound);
    // An empty path would pass the class loop below without checking anything.
    ASSERT_GE(s_navigationRun.m_searchClasses.size(), 2u);
    for (const uint8_t cellClass : s_navigationRun.m_searchClasses)
        EXPECT_EQ(cellClass, 1) << "road cells only";
    // The search starts at x = 0 with its goal at x = 30, so the last cell must lie more than a
    // third of the way along.
    EXPECT_GT(s_navigationRun.m_searchEndX, 10.0f) << "east along the road";

    EXPECT_EQ(s_navigationRun.m_playerHazards, 1);
    EXPECT_TRUE(s_navigationRun.m_playerIsTheHazard) << "the player registered itself as kind 0";
}
