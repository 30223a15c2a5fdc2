// The demo game run with the traffic's fixed seed: the player stands at the start while the
// traffic fills round it, then the game's teleport (as a mission or the pause map starts it)
// carries the player with the car to the ring's north side, 848 m away, where no traffic was.
// The teleport ends by filling the traffic round the new place at once, so as the player comes
// back into play cars already stand within 200 m of it, and the car park beside the road there
// fills with parked cars, sixteen of its twenty places, as many as a category of parking places
// takes at once whatever its own limit.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/TeleportState.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoRing.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace
{
constexpr double kTeleportRunSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kTeleportRunFrameLimit = "2000";
/// Ten seconds at the start for the traffic to fill round the player.
constexpr int32_t kTeleportRunSettleSteps = 1200;
/// Long enough for the ground to stream in round the new place and the teleport to end.
constexpr int32_t kTeleportRunStepLimit = 4800;
constexpr float kTeleportRunRadius = 200.0f;
/// On the north side's carriageway, clear of the crossings, 40-60 m from the car park.
const Vector4 kNorthSide{60.0f, 0.5f, DemoRing::kCentreHalfSide, 1.0f};
/// The middle of the car park's twenty places, and how far its places lie from it.
const Vector4 kCarPark{103.5f, 0.0f, 389.0f, 1.0f};
constexpr float kCarParkReach = 20.0f;
/// How long the run watches the north side after the teleport: five seconds.
constexpr int32_t kTeleportRunWatchSteps = 600;
/// The category of the places of spawn point type 101.
constexpr uint32_t kCarParkCategory = 2;

struct TeleportRunSeen
{
    int32_t m_steps = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_quit = false;
    uint32_t m_nearNorthBefore = 0;
    uint32_t m_nearStartBefore = 0;
    uint32_t m_nearNorthAfter = 0;
    uint32_t m_liveNearNorthAfter = 0;
    float m_playerDistanceAfter = -1.0f;
    int32_t m_watched = 0;
    uint32_t m_mostInCategory = 0;
    uint32_t m_mostAtCarPark = 0;
    uint32_t m_categoryLimit = 0;
};
TeleportRunSeen s_teleportRun;

struct AgentsNear
{
    uint32_t m_all = 0;
    uint32_t m_live = 0;
};

AgentsNear CountAgentsNear(const Vector4& place)
{
    AgentsNear near;
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    if (traffic == nullptr)
        return near;
    for (uint32_t n = 0; n < traffic->GetAgentCount(); ++n)
    {
        const TrafficAgent& agent = *traffic->GetAgent(n);
        Vector4 offset = agent.GetPosition().Subtract(place);
        offset.y = 0.0f;
        if (offset.Length3() > kTeleportRunRadius)
            continue;
        ++near.m_all;
        near.m_live += agent.GetLiveVehicle() != nullptr ? 1u : 0u;
    }
    return near;
}

/// The parked cars of the car park's category: how many there are, and how many stand in it.
void WatchTheCarPark(TeleportRunSeen& seen)
{
    ++seen.m_watched;
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    if (traffic == nullptr)
        return;
    const uint32_t count = traffic->GetCategoryCount(kCarParkCategory);
    seen.m_categoryLimit = traffic->GetCategoryLimit(kCarParkCategory);
    seen.m_mostInCategory = std::max(seen.m_mostInCategory, count);
    uint32_t atCarPark = 0;
    for (uint32_t n = 0; n < count; ++n)
    {
        Vector4 offset = traffic->GetAgentInCategory(kCarParkCategory, n)->GetPosition().Subtract(kCarPark);
        offset.y = 0.0f;
        atCarPark += offset.Length3() < kCarParkReach ? 1u : 0u;
    }
    seen.m_mostAtCarPark = std::max(seen.m_mostAtCarPark, atCarPark);
}

void StartTheTeleport()
{
    auto* const teleport = dynamic_cast<TeleportState*>(GetService<GameState>(EService_TeleportState));
    auto* const play = dynamic_cast<CompositeGameState*>(GetService<GameState>(EService_PlayState));
    if (teleport == nullptr || play == nullptr)
        return;
    teleport->SetTargetPosition(TeleportState::EMode_Plain, kNorthSide, 1.5707964f, true);
    play->SwitchTo(EService_TeleportState);
    s_teleportRun.m_started = true;
}

class TeleportRunCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TeleportRunSeen& seen = s_teleportRun;
        if (seen.m_quit)
            return;
        if (!seen.m_started)
        {
            if (PlaySession() == nullptr || ++seen.m_steps < kTeleportRunSettleSteps)
                return;
            seen.m_nearNorthBefore = CountAgentsNear(kNorthSide).m_all;
            const Vector4 start{DemoRing::kStartPosition[0], DemoRing::kStartPosition[1],
                                DemoRing::kStartPosition[2], 1.0f};
            seen.m_nearStartBefore = CountAgentsNear(start).m_all;
            GameFlowFlags::Get().m_teleportFinished = false;
            StartTheTeleport();
            return;
        }
        ++seen.m_steps;
        // The first step after the teleport state has gone: its last act filled the traffic.
        if (GameFlowFlags::Get().m_teleportFinished && !seen.m_finished)
        {
            seen.m_finished = true;
            const AgentsNear near = CountAgentsNear(kNorthSide);
            seen.m_nearNorthAfter = near.m_all;
            seen.m_liveNearNorthAfter = near.m_live;
            if (const GameWorld* world = GameWorld::Get(); world != nullptr && world->GetPlayerCharacter() != nullptr)
            {
                Vector4 at;
                world->GetPlayerCharacter()->GetPosition(at);
                Vector4 offset = at.Subtract(kNorthSide);
                offset.y = 0.0f;
                seen.m_playerDistanceAfter = offset.Length3();
            }
        }
        if (seen.m_finished)
            WatchTheCarPark(seen);
        if (seen.m_watched >= kTeleportRunWatchSteps || seen.m_steps >= kTeleportRunStepLimit)
            PostQuitOnce(seen.m_quit);
    }
};
} // namespace

TEST(TrafficTeleportRun, RightAfterATeleportToTheNorthSideCarsStandWithin200MetresAndTheCarParkFills)
{
    s_teleportRun = TeleportRunSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kTeleportRunSecondsPerFrame), kTeleportRunFrameLimit, [] {
        RegisterService(&CreateOnHeap<TeleportRunCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const TeleportRunSeen& seen = s_teleportRun;

    ASSERT_TRUE(seen.m_started) << "the player stood " << seen.m_steps << " steps at the start";
    EXPECT_GT(seen.m_nearStartBefore, 0u) << "traffic round the start before the teleport";
    EXPECT_EQ(seen.m_nearNorthBefore, 0u) << "none on the north side while the player is at the start";
    ASSERT_TRUE(seen.m_finished) << "the teleport ended within " << seen.m_steps << " steps";
    EXPECT_LT(seen.m_playerDistanceAfter, 5.0f) << "the player is on the north side";
    EXPECT_GE(seen.m_nearNorthAfter, 4u) << "cars stand within 200 m as the player comes back into play";
    // Twenty places come within reach at once: the category takes sixteen, above its limit.
    EXPECT_LT(seen.m_categoryLimit, 16u);
    EXPECT_EQ(seen.m_mostInCategory, 16u) << "a spawn point category holds up to 16 whatever its limit";
    EXPECT_EQ(seen.m_mostAtCarPark, 16u) << "the car park fills to 16 of its 20 places";
    RecordProperty("nearNorthAfter", int(seen.m_nearNorthAfter));
    RecordProperty("liveNearNorthAfter", int(seen.m_liveNearNorthAfter));
}
