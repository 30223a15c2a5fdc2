// The game run on the demo tree with a frame-stepped clock: the level's permanent block brings the
// ring road's network, which the game adopts in place; its lanes are found from the start, its
// crossing's signal cycles as the world steps the signal service, and the litter lies along the road
// by the start as well as on the plaza.
#include "ai/population/roads/AiRouteSets.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadNetworkLoader.h"
#include "ai/population/roads/RoadNetworkQuery.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/RoadNetworkAccess.h"
#include "world/levels/LevelData.h"
#include "world/static/Litter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// Two world steps a frame: the signal clock (a tick every four steps) is seen at every tick.
constexpr double kRoadRunSecondsPerFrame = 1.0 / 60.0;

/// The road network and the litter as the last game tick in play saw them.
struct RoadRunSeen
{
    int32_t m_ticksInPlay = 0;
    uint32_t m_sections = 0;
    bool m_adopted = false;
    uint32_t m_roadGroups = 0;
    uint32_t m_roadPieces = 0;
    uint32_t m_trackPieces[2] = {};
    uint32_t m_clockAtFirstTick = 0;
    uint32_t m_clockAtLastTick = 0;
    /// The lane found 1 m north of the start: its section, direction and offset (cm).
    int32_t m_laneSection = -1;
    uint32_t m_laneDirection = 2;
    int32_t m_laneOffset = 0;
    /// Word 0 of controller 0 over 660 signal ticks: green, amber and red ticks; the ticks seen, the
    /// clock at the last one and how often the clock moved on by more than one tick between looks.
    uint32_t m_signalTicks[3] = {};
    uint32_t m_signalTicksSeen = 0;
    uint32_t m_lastSignalClock = 0;
    uint32_t m_signalTicksSkipped = 0;
    bool m_quit = false;
};

RoadRunSeen s_roadRun;

class RoadWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        Litter* const litter = GetService<Litter>(EWorldService_Litter);
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || litter == nullptr)
            return;
        ++s_roadRun.m_ticksInPlay;
        const RoadNetwork& network = RoadNetwork::Current();
        s_roadRun.m_sections = network.GetSectionCount();
        s_roadRun.m_adopted = !network.IsEmpty() && !IsRoadNetworkLoaderOwned();
        if (s_roadRun.m_ticksInPlay == 1)
            LookAtTheRoad(network);
        s_roadRun.m_clockAtLastTick = RoadNetworkQuery::GetSignalClock();
        WatchTheSignal();
        s_roadRun.m_roadGroups = 0;
        s_roadRun.m_roadPieces = 0;
        // The strips across the south side near the start (the plaza lies north of the road).
        for (uint32_t g = 0; g < Litter::kMaxGroups; ++g)
        {
            const LitterGroup& group = litter->GetGroup(g);
            if (group.IsFree() || std::fabs(group.m_centre.z + 424.0f) > 1.0f || std::fabs(group.m_centre.x) > 100.0f)
                continue;
            ++s_roadRun.m_roadGroups;
            s_roadRun.m_roadPieces += group.m_resting + group.m_flying;
        }
    }

private:
    static void LookAtTheRoad(const RoadNetwork& network)
    {
        const RoadQueryResult lane = network.FindNearestLane({0.0f, 0.0f, -423.0f, 1.0f});
        if (lane.m_lane != nullptr)
        {
            s_roadRun.m_laneSection = int32_t(network.IndexOf(*lane.m_section));
            s_roadRun.m_laneDirection = lane.m_direction;
            s_roadRun.m_laneOffset = lane.m_lane->m_shape.m_startSideways;
        }
        s_roadRun.m_clockAtFirstTick = RoadNetworkQuery::GetSignalClock();
        for (uint32_t i = 0; i < 2; ++i)
            s_roadRun.m_trackPieces[i] = GetTrackRoute(i).GetPieceCount();
    }

    /// The game's own signal service as the world steps it: the state of controller 0 after each
    /// tick of the signal clock, over a whole cycle of 660 ticks.
    static void WatchTheSignal()
    {
        const auto* signals =
            dynamic_cast<const RoadNetworkQuery*>(GetService<RoadQueryService>(EWorldService_RoadNetworkQuery));
        const uint32_t clock = RoadNetworkQuery::GetSignalClock();
        if (signals == nullptr || clock == s_roadRun.m_lastSignalClock || s_roadRun.m_signalTicksSeen >= 660)
            return;
        if (s_roadRun.m_signalTicksSeen > 0 && clock != s_roadRun.m_lastSignalClock + 1)
            ++s_roadRun.m_signalTicksSkipped;
        s_roadRun.m_lastSignalClock = clock;
        ++s_roadRun.m_signalTicksSeen;
        const uint32_t state = signals->GetSignalState(0);
        ++s_roadRun.m_signalTicks[state == ESignalState_Green ? 0 : state == ESignalState_Amber ? 1 : 2];
        if (s_roadRun.m_signalTicksSeen == 660)
            PostQuitOnce(s_roadRun.m_quit);
    }
};
} // namespace

TEST(RoadNetworkRun, TheLevelBringsTheRingsNetworkInPlaceAndLitterLiesAlongTheRoadByTheStart)
{
    s_roadRun = RoadRunSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kRoadRunSecondsPerFrame), "1800", [] {
        RegisterService(&CreateOnHeap<RoadWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_GT(s_roadRun.m_ticksInPlay, 0);
    EXPECT_EQ(s_roadRun.m_sections, 5u);
    EXPECT_TRUE(s_roadRun.m_adopted) << "the network is the permanent block's chunk, not a file";
    EXPECT_GE(s_roadRun.m_roadGroups, 2u);
    EXPECT_GT(s_roadRun.m_roadPieces, 0u);
    EXPECT_EQ(s_roadRun.m_laneSection, 1) << "the south side east of the crossing";
    EXPECT_EQ(s_roadRun.m_laneDirection, 1u) << "westbound";
    EXPECT_EQ(s_roadRun.m_laneOffset, -150);
    EXPECT_EQ(s_roadRun.m_trackPieces[0], 2u) << "the two lanes east of the crossing and their turns";
    EXPECT_EQ(s_roadRun.m_trackPieces[1], 2u);
    EXPECT_EQ(s_roadRun.m_signalTicksSeen, 660u) << "the world stepped the signal clock through a whole cycle";
    EXPECT_EQ(s_roadRun.m_signalTicksSkipped, 0u);
    EXPECT_GE(s_roadRun.m_clockAtLastTick, s_roadRun.m_clockAtFirstTick + 659u);
    EXPECT_EQ(s_roadRun.m_signalTicks[0], 211u) << "green";
    EXPECT_EQ(s_roadRun.m_signalTicks[1], 119u) << "amber";
    EXPECT_EQ(s_roadRun.m_signalTicks[2], 330u) << "red while the pedestrians cross";
    EXPECT_TRUE(RoadNetwork::Current().IsEmpty()) << "the level's blocks went with the game";
}
